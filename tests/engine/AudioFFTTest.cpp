#include "engine/AudioFFT.h"

#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using enginetest::randomSignal;
using enginetest::Signal;
const double pi = 3.14159265358979323846;

struct Spectrum
{
    std::vector<double> re, im;
    explicit Spectrum(size_t n) : re(n / 2 + 1), im(n / 2 + 1) {}
};

Spectrum forward(audiofft::OouraFFT<double>& fft, const Signal& x)
{
    Spectrum s(x.size());
    fft.fft(x.data(), s.re.data(), s.im.data());
    return s;
}

// Exact e^(-2 pi i m/n) for every m < n in long double, indexed by (j k) mod n.
struct ExactTwiddles
{
    std::vector<long double> cosine, sine;
    explicit ExactTwiddles(size_t n) : cosine(n), sine(n)
    {
        const long double twoPi = 6.283185307179586476925286766559005768L;
        for (size_t m = 0; m < n; ++m)
        {
            cosine[m] = std::cos(twoPi * static_cast<long double>(m) / static_cast<long double>(n));
            sine[m] = std::sin(twoPi * static_cast<long double>(m) / static_cast<long double>(n));
        }
    }
};

// Bins compared against the direct sum: all of them for short transforms, an even spread with both
// ends for long ones (the direct sum costs n operations per bin).
std::vector<size_t> binsToCheck(size_t count)
{
    std::vector<size_t> bins;
    const size_t step = count <= 2049 ? 1 : count / 300;
    for (size_t k = 0; k < count; k += step)
        bins.push_back(k);
    if (bins.back() != count - 1)
        bins.push_back(count - 1);
    return bins;
}

double norm2(const Signal& x)
{
    long double sum = 0;
    for (double v : x)
        sum += static_cast<long double>(v) * v;
    return static_cast<double>(std::sqrt(sum));
}

const double eps = std::numeric_limits<double>::epsilon();

double log2Of(size_t n)
{
    return std::log2(static_cast<double>(n));
}

// ---------------------------------------------------------------------------------------------
// The layout, sign and scaling conventions, each as a signal with a known spectrum.
struct ConventionCase
{
    std::string name;
    size_t n;
    std::function<double(size_t j, size_t n)> signal;
    std::function<double(size_t k, size_t n)> expectedRe;
    std::function<double(size_t k, size_t n)> expectedIm;
};

double zero(size_t, size_t)
{
    return 0.0;
}

std::vector<ConventionCase> conventionCases()
{
    std::vector<ConventionCase> cases;
    for (size_t n : {2u, 4u, 8u, 16u, 64u, 1024u, 8192u})
    {
        const std::string size = " n=" + std::to_string(n);
        cases.push_back({"unit impulse gives 1 in every bin" + size, n,
                         [](size_t j, size_t) { return j == 0 ? 1.0 : 0.0; },
                         [](size_t, size_t) { return 1.0; }, zero});
        cases.push_back({"constant is unscaled: re[0] = n" + size, n, [](size_t, size_t) { return 1.0; },
                         [](size_t k, size_t len) { return k == 0 ? double(len) : 0.0; }, zero});
        cases.push_back({"alternating signs land in the Nyquist bin" + size, n,
                         [](size_t j, size_t) { return j % 2 == 0 ? 1.0 : -1.0; },
                         [](size_t k, size_t len) { return k == len / 2 ? double(len) : 0.0; }, zero});
        cases.push_back({"delayed impulse gives e^(-2 pi i k/n)" + size, n,
                         [](size_t j, size_t) { return j == 1 ? 1.0 : 0.0; },
                         [](size_t k, size_t len) { return std::cos(2 * pi * double(k) / double(len)); },
                         [](size_t k, size_t len) { return -std::sin(2 * pi * double(k) / double(len)); }});
        if (n >= 4)
            cases.push_back({"sine: im[1] = -n/2 (forward sign is e^-)" + size, n,
                             [](size_t j, size_t len) { return std::sin(2 * pi * double(j) / double(len)); },
                             zero, [](size_t k, size_t len) { return k == 1 ? -double(len) / 2 : 0.0; }});
        if (n >= 8)
            cases.push_back({"cosine of bin 3: re[3] = n/2" + size, n,
                             [](size_t j, size_t len)
                             { return std::cos(2 * pi * 3.0 * double(j) / double(len)); },
                             [](size_t k, size_t len) { return k == 3 ? double(len) / 2 : 0.0; }, zero});
    }
    cases.push_back({"n=2: (a, b) gives re (a+b, a-b)", 2,
                     [](size_t j, size_t) { return j == 0 ? 0.75 : -2.5; },
                     [](size_t k, size_t) { return k == 0 ? -1.75 : 3.25; }, zero});
    return cases;
}

TEST(AudioFFT, ForwardConventions)
{
    for (const auto& c : conventionCases())
    {
        audiofft::OouraFFT<double> fft;
        fft.init(c.n);
        Signal x(c.n);
        for (size_t j = 0; j < c.n; ++j)
            x[j] = c.signal(j, c.n);
        const Signal before = x;
        const Spectrum s = forward(fft, x);
        const double tolerance = 1e-13 * double(c.n);
        for (size_t k = 0; k <= c.n / 2; ++k)
        {
            ASSERT_NEAR(s.re[k], c.expectedRe(k, c.n), tolerance) << c.name << ", re[" << k << "]";
            ASSERT_NEAR(s.im[k], c.expectedIm(k, c.n), tolerance) << c.name << ", im[" << k << "]";
        }
        EXPECT_EQ(x, before) << c.name << ": the input must not change";
    }
}

TEST(AudioFFT, InverseConventions)
{
    for (size_t n : {2u, 4u, 16u, 256u, 4096u, 16384u})
    {
        audiofft::OouraFFT<double> fft;
        fft.init(n);
        Signal y(n);

        Spectrum dcOnly(n);
        dcOnly.re[0] = double(n);
        fft.ifft(y.data(), dcOnly.re.data(), dcOnly.im.data());
        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR(y[j], 1.0, 1e-14) << "re[0] = n gives 1.0 everywhere, n=" << n << " j=" << j;

        const Signal x = randomSignal(n, unsigned(n));
        Spectrum s = forward(fft, x);
        fft.ifft(y.data(), s.re.data(), s.im.data());
        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR(y[j], x[j], 4 * eps * log2Of(n)) << "ifft(fft(x)) = x, n=" << n << " j=" << j;

        // Imaginary parts of DC and Nyquist are not part of a real signal's spectrum.
        Signal z(n);
        s.im[0] = 123.0;
        s.im[n / 2] = -45.0;
        fft.ifft(z.data(), s.re.data(), s.im.data());
        EXPECT_EQ(z, y) << "im[0] and im[n/2] must be ignored, n=" << n;
    }
}

TEST(AudioFFT, ReinitKeepsOrRebuildsTables)
{
    audiofft::OouraFFT<double> fft;
    fft.init(1024);
    const Signal x = randomSignal(1024, 7);
    const Spectrum first = forward(fft, x);
    fft.init(1024);
    const Spectrum again = forward(fft, x);
    EXPECT_EQ(first.re, again.re) << "init with the same length";
    EXPECT_EQ(first.im, again.im) << "init with the same length";

    // A larger and then a smaller length must both give the transform of their own length.
    for (size_t n : {4096u, 256u, 2u, 1024u})
    {
        fft.init(n);
        EXPECT_EQ(fft.getSize(), n);
        Signal impulse(n, 0.0);
        impulse[1] = 1.0;
        const Spectrum s = forward(fft, impulse);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(s.re[k], std::cos(2 * pi * double(k) / double(n)), 1e-14) << "after re-init to " << n;
            ASSERT_NEAR(s.im[k], -std::sin(2 * pi * double(k) / double(n)), 1e-14)
                << "after re-init to " << n;
        }
    }
    fft.init(0);
    EXPECT_EQ(fft.getSize(), 0u);
}

// Transforms of one length share their tables. Made on several threads at once, for two lengths
// in turn, and with the transforms that made the tables gone, each computes its own length's
// spectrum bit for bit as a transform made alone did.
TEST(AudioFFT, TransformsShareTheirLengthsTablesWhoeverMadeThem)
{
    const std::vector<size_t> lengths = {8192, 1024};
    std::vector<Signal> signals;
    std::vector<Spectrum> expected;
    for (const size_t n : lengths)
    {
        audiofft::OouraFFT<double> alone;
        alone.init(n);
        signals.push_back(randomSignal(n, static_cast<unsigned>(n)));
        expected.push_back(forward(alone, signals.back()));
    }

    std::vector<std::unique_ptr<audiofft::OouraFFT<double>>> ffts(6);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < ffts.size(); ++k)
        threads.emplace_back(
            [&ffts, &lengths, k]
            {
                ffts[k] = std::make_unique<audiofft::OouraFFT<double>>();
                ffts[k]->init(lengths[k % 2]);
            });
    for (auto& thread : threads)
        thread.join();
    ffts[0].reset();
    ffts[1].reset();
    ffts[2]->init(1024); // lets go of the 8192 tables, which two others still hold
    for (size_t k = 2; k < ffts.size(); ++k)
    {
        const size_t which = k == 2 ? 1 : k % 2;
        const Spectrum s = forward(*ffts[k], signals[which]);
        EXPECT_EQ(s.re, expected[which].re) << "transform " << k;
        EXPECT_EQ(s.im, expected[which].im) << "transform " << k;
    }
}

// Forward and inverse against the direct DFT in long double for every power of two up to 65536.
// Bound held: max |error| <= log2(n) * eps * ||x||_2 (x the time signal), which is the usual
// O(eps log n) growth of a radix-2^k FFT with exact twiddles; measured about 3.5 eps ||x||_2 at n = 65536.
TEST(AudioFFT, AccuracyAgainstDirectDFT)
{
    for (size_t n = 2; n <= 65536; n *= 2)
    {
        audiofft::OouraFFT<double> fft;
        fft.init(n);
        const ExactTwiddles w(n);
        const double bound = log2Of(n) * eps;

        const Signal x = randomSignal(n, unsigned(3 * n + 1));
        const Spectrum s = forward(fft, x);
        const double forwardBound = bound * norm2(x);
        for (size_t k : binsToCheck(n / 2 + 1))
        {
            long double re = 0, im = 0;
            for (size_t j = 0; j < n; ++j)
            {
                const size_t m = (j * k) % n;
                re += x[j] * w.cosine[m];
                im -= x[j] * w.sine[m];
            }
            ASSERT_LE(std::abs(s.re[k] - double(re)), forwardBound)
                << "forward n=" << n << " re[" << k << "]";
            ASSERT_LE(std::abs(s.im[k] - double(im)), forwardBound)
                << "forward n=" << n << " im[" << k << "]";
        }

        // A random spectrum (imaginary DC and Nyquist zero) through the inverse.
        Spectrum spectrum(n);
        const Signal a = randomSignal(n / 2 + 1, unsigned(n + 5)),
                     b = randomSignal(n / 2 + 1, unsigned(n + 6));
        for (size_t k = 0; k <= n / 2; ++k)
        {
            spectrum.re[k] = a[k];
            spectrum.im[k] = (k == 0 || k == n / 2) ? 0.0 : b[k];
        }
        Signal y(n);
        fft.ifft(y.data(), spectrum.re.data(), spectrum.im.data());
        std::vector<long double> exact;
        std::vector<size_t> positions = binsToCheck(n);
        for (size_t j : positions)
        {
            long double sum = spectrum.re[0] + ((j % 2 == 0) ? 1.0L : -1.0L) * spectrum.re[n / 2];
            for (size_t k = 1; k < n / 2; ++k)
            {
                const size_t m = (j * k) % n;
                sum += 2.0L * (spectrum.re[k] * w.cosine[m] - spectrum.im[k] * w.sine[m]);
            }
            exact.push_back(sum / static_cast<long double>(n));
        }
        Signal exactSignal(exact.begin(), exact.end());
        // ||x||_2 of the whole inverse, from Parseval: the spectrum's energy over n.
        long double energy = 0;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            const long double weight = (k == 0 || k == n / 2) ? 1.0L : 2.0L;
            energy += weight * (static_cast<long double>(spectrum.re[k]) * spectrum.re[k] +
                                static_cast<long double>(spectrum.im[k]) * spectrum.im[k]);
        }
        const double inverseBound = bound * double(std::sqrt(energy / static_cast<long double>(n)));
        for (size_t i = 0; i < positions.size(); ++i)
            ASSERT_LE(std::abs(y[positions[i]] - exactSignal[i]), inverseBound)
                << "inverse n=" << n << " x[" << positions[i] << "]";
    }
}

// An independent reference: a plain iterative radix-2 FFT in long double, e^(sign 2 pi i jk/n).
void referenceTransform(std::vector<std::complex<long double>>& a, long double sign)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    const long double twoPi = 6.283185307179586476925286766559005768L;
    std::vector<std::complex<long double>> w(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        w[k] = std::polar(1.0L, sign * twoPi * static_cast<long double>(k) / static_cast<long double>(n));
    for (size_t length = 2; length <= n; length *= 2)
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<long double> t = w[k * (n / length)] * a[start + k + length / 2];
                a[start + k + length / 2] = a[start + k] - t;
                a[start + k] += t;
            }
}

// Every bin of the forward and every sample of the inverse, at every length up to 65536, for both
// vector widths the transforms have (on machines without AVX-512 both runs take the same code):
// large transforms reorder their data through several steps, and a mistake there may touch only
// some bins. Bound as in AccuracyAgainstDirectDFT.
TEST(AudioFFT, EveryBinAndSampleAgainstReference)
{
    for (size_t n = 2; n <= 65536; n *= 2)
    {
        const double bound = log2Of(n) * eps;
        const Signal x = randomSignal(n, unsigned(7 * n + 3));
        const double forwardBound = bound * norm2(x);
        std::vector<std::complex<long double>> exactSpectrum(x.begin(), x.end());
        referenceTransform(exactSpectrum, -1.0L);

        Spectrum spectrum(n);
        const Signal a = randomSignal(n / 2 + 1, unsigned(n + 11)),
                     b = randomSignal(n / 2 + 1, unsigned(n + 12));
        std::vector<std::complex<long double>> hermitian(n);
        long double energy = 0;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            spectrum.re[k] = a[k];
            spectrum.im[k] = (k == 0 || k == n / 2) ? 0.0 : b[k];
            hermitian[k] = {spectrum.re[k], spectrum.im[k]};
            hermitian[(n - k) % n] = std::conj(hermitian[k]);
            energy += ((k == 0 || k == n / 2) ? 1.0L : 2.0L) * std::norm(hermitian[k]);
        }
        referenceTransform(hermitian, 1.0L);
        const double inverseBound = bound * double(std::sqrt(energy / static_cast<long double>(n)));

        for (const bool wide : {true, false})
        {
            audiofft::OouraFFT<double> fft;
            fft.setWideVectorsAllowed(wide);
            fft.init(n);
            const Spectrum s = forward(fft, x);
            for (size_t k = 0; k <= n / 2; ++k)
            {
                ASSERT_LE(std::abs(s.re[k] - double(exactSpectrum[k].real())), forwardBound)
                    << "forward n=" << n << " wide=" << wide << " re[" << k << "]";
                ASSERT_LE(std::abs(s.im[k] - double(exactSpectrum[k].imag())), forwardBound)
                    << "forward n=" << n << " wide=" << wide << " im[" << k << "]";
            }
            Signal y(n);
            fft.ifft(y.data(), spectrum.re.data(), spectrum.im.data());
            for (size_t j = 0; j < n; ++j)
                ASSERT_LE(std::abs(y[j] - double(hermitian[j].real() / static_cast<long double>(n))),
                          inverseBound)
                    << "inverse n=" << n << " wide=" << wide << " x[" << j << "]";
        }
    }
}

} // namespace
