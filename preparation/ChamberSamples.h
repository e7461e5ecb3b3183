#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

// Allocates from pages mapped for the allocation alone. Freeing it unmaps them, so the memory goes
// back to the system at once: from the process's general heap a block of megabytes may stay with
// the allocator, held for reuse, long after it was freed.
template <typename T> struct MappedPagesAllocator
{
    using value_type = T;

    MappedPagesAllocator() = default;
    template <typename U> MappedPagesAllocator(const MappedPagesAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n == 0)
            return nullptr;
        if (n > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* pages =
            mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }

    void deallocate(T* p, size_t n) noexcept
    {
        if (p != nullptr)
            munmap(p, n * sizeof(T));
    }

    template <typename U> bool operator==(const MappedPagesAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const MappedPagesAllocator<U>&) const noexcept { return false; }
};

// One response of a decoded chamber, at the file's own rate. A processor lets go of its decoded
// chamber when it has been idle for a while; in pages of their own, its samples then leave the
// process's memory rather than the allocator's free lists.
using ChamberSamples = std::vector<float, MappedPagesAllocator<float>>;
