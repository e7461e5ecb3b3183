#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace audiofft
{

// A real FFT of one fixed length n. Spectra hold bins 0 (DC) to n/2 (Nyquist) as separate real and
// imaginary arrays of n/2 + 1 values each.
template <typename T> class AudioFFTBase
{
public:
    virtual ~AudioFFTBase() = default;

    // Prepares transforms of length `size` (a power of two, at least 2); 0 frees everything.
    virtual void init(size_t size) = 0;

    // X[k] = sum_j x[j] e^(-2 pi i jk/n), k = 0 ... n/2, unscaled.
    virtual void fft(const T* data, T* re, T* im) = 0;

    // x[j] = 1/n sum_k X[k] e^(+2 pi i jk/n) over the Hermitian spectrum; im[0] and im[n/2] are ignored.
    virtual void ifft(T* data, const T* re, const T* im) = 0;
};

namespace detail
{
struct Plan;
}

// Real FFT: the real signal of length n is read as n/2 complex values, transformed by a
// self-sorting (Stockham) radix-4/radix-8 complex FFT in split format and separated into the real
// spectrum. init computes every table at once, or takes them from another transform of the same
// length.
template <typename T> class OouraFFT : public AudioFFTBase<T>
{
public:
    OouraFFT();
    ~OouraFFT() override;
    OouraFFT(const OouraFFT&) = delete;
    OouraFFT& operator=(const OouraFFT&) = delete;

    void init(size_t newSize) override;
    void fft(const T* data, T* re, T* im) override;
    void ifft(T* data, const T* re, const T* im) override;

    size_t getSize() const { return size; }

    // On AVX-512 machines the transforms run their strided stages eight doubles wide; false keeps
    // them to the four-wide code every other machine runs (for comparing the two).
    void setWideVectorsAllowed(bool allowed);
    bool usesWideVectors() const { return wideVectors; }

private:
    uint64_t size = 0;
    // Whether the transforms run their strided stages eight doubles wide (AVX-512).
    bool wideVectorsAllowed = true;
    bool wideVectors = false;
    // How a transform of this length is computed (its stages) and every table the stages read:
    // computed once per length and shared by the process's transforms of that length.
    std::shared_ptr<const detail::Plan> plan;
    // Two split complex arrays of n/2 values each, used alternately by the stages.
    std::vector<T> workBuffer;
    // Scratch for the blocks of long transforms, sized to stay in the first-level cache.
    std::vector<T> blockBuffer;
};

extern template class OouraFFT<double>;

} // namespace audiofft
