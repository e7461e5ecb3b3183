/*
 * Swaps the global new and delete for malloc and free wrappers that count, per thread and only
 * while armed, each allocation and each non-null release; arm() zeroes both counts before counting
 * starts.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t releases = 0;

void* allocate(std::size_t size)
{
    if (armed)
        ++allocations;
    // A zero-byte request still takes one byte so new returns a distinct pointer; if malloc fails,
    // bad_alloc is thrown.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void release(void* p) noexcept
{
    if (armed && p != nullptr)
        ++releases;
    std::free(p);
}
} // namespace

void AllocationCounter::arm()
{
    allocations = 0;
    releases = 0;
    armed = true;
}

std::size_t AllocationCounter::releasesSeen()
{
    return releases;
}

std::size_t AllocationCounter::disarm()
{
    armed = false;
    return allocations;
}

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
