#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvalune::ir
{

// Real-signal FFT of a power-of-two length, used offline to synthesise and to analyse
// impulse responses. A spectrum holds bins 0 .. size/2 (size/2 + 1 values). Transforms
// share a work buffer: one object per thread.
class RealFft
{
public:
    using Complex = std::complex<double>;

    explicit RealFft(size_t size);

    size_t getSize() const { return size; }
    size_t getSpectrumSize() const { return size / 2 + 1; }

    // signal: size values (zero-padded if shorter). Unscaled: X[k] = sum x[n] e^(-2 pi i k n / size).
    void forward(const std::vector<double>& signal, std::vector<Complex>& spectrum) const;

    // The inverse of forward, including the 1 / size: inverse(forward(x)) == x.
    void inverse(const std::vector<Complex>& spectrum, std::vector<double>& signal) const;

    static size_t nextPowerOfTwo(size_t atLeast);

private:
    // In-place complex transform of length size / 2; sign -1 forward, +1 backward, unscaled.
    void transformHalf(std::vector<Complex>& data, int sign) const;

    size_t size;
    std::vector<Complex> halfTwiddles; // e^(-2 pi i j / (size/2)), j < size/4
    std::vector<Complex> packTwiddles; // e^(-2 pi i k / size), k <= size/2
    std::vector<uint32_t> bitReversed;
    mutable std::vector<Complex> work;
};

} // namespace corvalune::ir
