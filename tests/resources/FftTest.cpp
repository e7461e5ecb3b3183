/*
 * Tests RealFft: forward turns size real samples into size/2 + 1 complex bins, checked against a
 * direct DFT sum, and inverse must give the signal back.
 */
#include "resources/ir/Fft.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using corvalune::ir::RealFft;

// A sine, a cosine whose phase grows as n squared, and a unit impulse at n = 3, which alone has
// magnitude one in every bin.
std::vector<double> makeSignal(size_t size)
{
    std::vector<double> signal(size);
    for (size_t n = 0; n < size; ++n)
        signal[n] = std::sin(0.37 * double(n)) + 0.5 * std::cos(0.011 * double(n * n)) + (n == 3 ? 1.0 : 0.0);
    return signal;
}

// Sizes with an odd and an even number of radix-2 stages in the half-length transform.
TEST(RealFft, MatchesTheDefinitionAndInvertsExactly)
{
    for (size_t size : {4u, 8u, 16u, 32u, 64u, 512u, 1024u})
    {
        const RealFft fft(size);
        const auto signal = makeSignal(size);
        std::vector<RealFft::Complex> spectrum;
        fft.forward(signal, spectrum);
        ASSERT_EQ(spectrum.size(), size / 2 + 1);

        double largestError = 0.0;
        for (size_t k = 0; k <= size / 2; ++k)
        {
            RealFft::Complex direct;
            for (size_t n = 0; n < size; ++n)
                direct += signal[n] * std::polar(1.0, -2.0 * M_PI * double(k * n % size) / double(size));
            largestError = std::max(largestError, std::abs(direct - spectrum[k]));
        }
        // The bound grows with size: 1.0e-9 times 1024 is about 1e-6.
        EXPECT_LT(largestError, 1.0e-9 * double(size)) << "size " << size;

        std::vector<double> back;
        fft.inverse(spectrum, back);
        ASSERT_EQ(back.size(), size);
        for (size_t n = 0; n < size; ++n)
            ASSERT_NEAR(back[n], signal[n], 1.0e-12) << "size " << size << " sample " << n;
    }
}

TEST(RealFft, ZeroPadsShortSignals)
{
    const RealFft fft(16);
    std::vector<RealFft::Complex> spectrum;
    // A one-sample unit impulse, zero-padded to 16, transforms to 1 + 0i in every bin.
    fft.forward({1.0}, spectrum);
    for (const auto& bin : spectrum)
        EXPECT_NEAR(std::abs(bin - RealFft::Complex(1.0, 0.0)), 0.0, 1.0e-15);
}

} // namespace
