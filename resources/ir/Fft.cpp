/*
 * Computes real FFTs by packing the even samples into the real parts and the odd samples into the
 * imaginary parts of a complex sequence half as long, transforming that sequence in place, and
 * then separating the two interleaved spectra again. The constructor builds every table once for
 * its fixed size: quarter-length twiddles for the half transform, packing twiddles for the split,
 * and the bit-reversal permutation. forward and inverse both run transformHalf on the shared
 * mutable work buffer, so each call overwrites what the previous call left there.
 */
#include "resources/ir/Fft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace corvalune::ir
{

namespace
{
constexpr double pi = 3.14159265358979323846;
}

size_t RealFft::nextPowerOfTwo(size_t atLeast)
{
    // Starts at 4, the smallest size the constructor accepts, so 0 or 1 give 4; 576000 doubles up
    // to 1048576.
    size_t n = 4;
    while (n < atLeast)
        n *= 2;
    return n;
}

RealFft::RealFft(size_t fftSize) : size(fftSize)
{
    assert(size >= 4 && (size & (size - 1)) == 0);
    const size_t half = size / 2;

    // The half transform of length half only uses twiddle angles below pi, so half / 2 entries are
    // enough.
    halfTwiddles.resize(half / 2 == 0 ? 1 : half / 2);
    for (size_t j = 0; j < halfTwiddles.size(); ++j)
        halfTwiddles[j] = std::polar(1.0, -2.0 * pi * double(j) / double(half));

    packTwiddles.resize(half + 1);
    for (size_t k = 0; k <= half; ++k)
        packTwiddles[k] = std::polar(1.0, -2.0 * pi * double(k) / double(size));

    int bits = 0;
    while ((size_t(1) << bits) < half)
        ++bits;
    bitReversed.assign(half, 0);
    // Each index reverses its half-index, shifts it down one bit and moves its own lowest bit to
    // the top: for half = 8 (bits = 3), 3 = 011 becomes 110 = 6.
    for (size_t i = 1; i < half; ++i)
        bitReversed[i] = uint32_t((bitReversed[i >> 1] >> 1) | ((i & 1) << (bits - 1)));
}

void RealFft::transformHalf(std::vector<Complex>& data, int sign) const
{
    const size_t n = data.size();
    Complex* x = data.data();

    // Swapping only when the partner index is larger moves each pair once, which puts the data in
    // the order the butterflies below expect.
    for (size_t i = 0; i < n; ++i)
        if (bitReversed[i] > i)
            std::swap(x[i], x[bitReversed[i]]);

    // Complex products written out: std::complex's operator* checks for NaNs and is slow.
    auto multiply = [](Complex a, Complex b)
    { return Complex(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()); };
    auto twiddle = [&](size_t index)
    { return sign > 0 ? std::conj(halfTwiddles[index]) : halfTwiddles[index]; };

    size_t span = 1;
    int stages = 0;
    while ((size_t(1) << stages) < n)
        ++stages;
    // Radix-4 passes alone cannot cover an odd number of radix-2 stages, so one plain stage of
    // two-point butterflies runs first: for n = 8 it runs once, and a single radix-4 pass with
    // span 2 completes the other two stages.
    if (stages % 2 == 1)
    {
        for (size_t i = 0; i < n; i += 2)
        {
            const Complex a = x[i], b = x[i + 1];
            x[i] = a + b;
            x[i + 1] = a - b;
        }
        span = 2;
    }

    // Two radix-2 stages per pass over the data (radix 4): half the memory traffic.
    for (; span < n; span *= 4)
    {
        // stride1 picks the twiddle for combining span-long groups and stride2 the twiddle for
        // combining 2 * span-long groups, both from the one table of n / 2 entries.
        const size_t stride1 = n / (2 * span), stride2 = n / (4 * span);
        for (size_t start = 0; start < n; start += 4 * span)
        {
            Complex* a = x + start;
            Complex* b = a + span;
            Complex* c = b + span;
            Complex* d = c + span;
            for (size_t j = 0; j < span; ++j)
            {
                const Complex w1 = twiddle(j * stride1), w2 = twiddle(j * stride2);
                const Complex tb = multiply(b[j], w1), td = multiply(d[j], w1);
                const Complex a1 = a[j] + tb, b1 = a[j] - tb, c1 = c[j] + td, d1 = c[j] - td;
                const Complex tc = multiply(c1, w2);
                // The second butterfly's twiddle is w2 turned by a quarter: -i forwards, +i backwards.
                const Complex w2d = multiply(d1, w2);
                const Complex tdd =
                    sign > 0 ? Complex(-w2d.imag(), w2d.real()) : Complex(w2d.imag(), -w2d.real());
                a[j] = a1 + tc;
                c[j] = a1 - tc;
                b[j] = b1 + tdd;
                d[j] = b1 - tdd;
            }
        }
    }
}

void RealFft::forward(const std::vector<double>& signal, std::vector<Complex>& spectrum) const
{
    const size_t half = size / 2;
    work.assign(half, Complex());
    // Even samples as real parts, odd samples as imaginary parts: one half-length transform.
    const size_t available = std::min(signal.size(), size);
    for (size_t n = 0; n < available; ++n)
    {
        if (n % 2 == 0)
            work[n / 2].real(signal[n]);
        else
            work[n / 2].imag(signal[n]);
    }
    transformHalf(work, -1);

    spectrum.resize(half + 1);
    for (size_t k = 0; k <= half; ++k)
    {
        // Bin half wraps to work[0]. For k = 0, even and odd reduce to the real and imaginary
        // parts of work[0], so X[0] is their sum, and X[half] is their difference because
        // packTwiddles[half] = -1.
        const Complex z = work[k % half];
        const Complex zMirror = std::conj(work[(half - k) % half]);
        const Complex even = 0.5 * (z + zMirror);
        const Complex odd = Complex(0.0, -0.5) * (z - zMirror);
        spectrum[k] = even + packTwiddles[k] * odd;
    }
}

void RealFft::inverse(const std::vector<Complex>& spectrum, std::vector<double>& signal) const
{
    assert(spectrum.size() == size / 2 + 1);
    const size_t half = size / 2;
    work.resize(half);
    for (size_t k = 0; k < half; ++k)
    {
        const Complex x = spectrum[k];
        // conj(X[half - k]) equals E[k] - W^k O[k], so the half sum gives the even-sample spectrum
        // E, and the half difference turned back by conj(W^k) gives the odd-sample spectrum O.
        const Complex xMirror = std::conj(spectrum[half - k]);
        const Complex even = 0.5 * (x + xMirror);
        const Complex odd = 0.5 * (x - xMirror) * std::conj(packTwiddles[k]);
        work[k] = even + Complex(0.0, 1.0) * odd;
    }
    transformHalf(work, +1);

    signal.resize(size);
    // The unpacking recovers E + iO, the spectrum of the packed sequence, so dividing by half
    // alone inverts the half-length transform.
    const double scale = 1.0 / double(half);
    for (size_t n = 0; n < half; ++n)
    {
        signal[2 * n] = work[n].real() * scale;
        signal[2 * n + 1] = work[n].imag() * scale;
    }
}

} // namespace corvalune::ir
