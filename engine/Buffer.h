#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace fftfalter
{

// An owned, fixed-length sample array. Resizing always leaves every element at zero; swapping
// exchanges the arrays without copying samples. The array starts on a cache line and is allocated
// in whole lines; the padding after the last element is zero, so that the spectrum kernels may
// work in whole vectors past the end (see paddedLength).
template <typename T> class Buffer
{
public:
    explicit Buffer(size_t initialSize = 0) { resize(initialSize); }
    virtual ~Buffer() { clear(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Frees the elements; the buffer is empty afterwards.
    void clear()
    {
        if (elements != nullptr)
            ::operator delete[](elements, alignment);
        elements = nullptr;
        count = 0;
    }

    void resize(size_t newCount)
    {
        if (newCount != count)
        {
            clear();
            if (newCount > 0)
                elements = static_cast<T*>(::operator new[](paddedLength(newCount) * sizeof(T), alignment));
            count = newCount;
        }
        setZero();
    }

    void setZero() { std::fill_n(elements, paddedLength(count), T()); }

    // Copies as many elements as both hold and zeroes the rest of this buffer.
    void copyFrom(const Buffer& other)
    {
        if (&other == this)
            return;
        const size_t copied = std::min(count, other.count);
        std::copy_n(other.elements, copied, elements);
        std::fill(elements + copied, elements + paddedLength(count), T());
    }

    // Elements actually allocated for n: whole 64-byte lines.
    static constexpr size_t paddedLength(size_t n)
    {
        constexpr size_t perLine = 64 / sizeof(T) > 0 ? 64 / sizeof(T) : 1;
        return (n + perLine - 1) / perLine * perLine;
    }

    void swap(Buffer& other) noexcept
    {
        std::swap(elements, other.elements);
        std::swap(count, other.count);
    }

    T* data() { return elements; }
    const T* data() const { return elements; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return elements[i]; }
    const T& operator[](size_t i) const { return elements[i]; }

private:
    static constexpr std::align_val_t alignment{64};

    T* elements = nullptr;
    uint64_t count = 0;
};

// A complex vector as two real arrays; an FFT of length n fills n/2 + 1 values (DC to Nyquist).
struct SplitComplex
{
    explicit SplitComplex(size_t initialSize = 0) { resize(initialSize); }

    void resize(size_t newSize)
    {
        re.resize(newSize);
        im.resize(newSize);
        size = newSize;
    }

    void setZero()
    {
        re.setZero();
        im.setZero();
    }

    void copyFrom(const SplitComplex& other)
    {
        re.copyFrom(other.re);
        im.copyFrom(other.im);
    }

    uint64_t size = 0;
    Buffer<double> re;
    Buffer<double> im;
};

} // namespace fftfalter
