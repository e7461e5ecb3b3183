/*
 * Replaces the global operator new and delete in their plain, array, aligned and nothrow forms, so
 * each allocation passes through allocate, which bumps an atomic counter while the armed flag is
 * set. That counts allocations made on any thread. arm zeroes the count and then sets the flag,
 * disarm clears the flag, and count reads the total. Every delete form uses std::free, which suits
 * both malloc and posix_memalign.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> armed{false};
std::atomic<size_t> allocations{0};

void* allocate(size_t size, size_t alignment)
{
    if (armed.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // operator new must return a non-null pointer even for zero bytes, and malloc(0) may return
    // null, which would be taken for failure.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    // Alignment 0 from the plain forms, or anything up to max_align_t, is met by malloc; larger
    // alignments go to posix_memalign.
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else if (posix_memalign(&p, alignment, size) != 0)
        p = nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

namespace allocationcounter
{
void arm()
{
    // Zeroed before arming, so no allocation counted under the new flag is lost to the reset.
    allocations = 0;
    armed = true;
}
void disarm()
{
    armed = false;
}
size_t count()
{
    return allocations.load();
}
} // namespace allocationcounter

void* operator new(size_t size)
{
    return allocate(size, 0);
}
void* operator new[](size_t size)
{
    return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t a)
{
    return allocate(size, size_t(a));
}
void* operator new[](size_t size, std::align_val_t a)
{
    return allocate(size, size_t(a));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Turns the bad_alloc of a failed allocation into the null return that the nothrow forms
    // promise.
    try
    {
        return allocate(size, 0);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    std::free(p);
}
