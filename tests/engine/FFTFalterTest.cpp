/*
 * Tests FFTFalter, a single-stage partitioned convolver, against a long double direct convolution
 * and against responses whose output is known in advance. Each case builds a fresh FFTFalter,
 * calls init with a block size and response, then drives process through convolveInCalls with
 * various call lengths, so results must not depend on how the input is split. The last test checks
 * that zero-length calls, null pointers and in-place buffers leave the samples unchanged, and that
 * reset and a new init drop all earlier input.
 */
#include "engine/FFTConvolver.h"

#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace enginetest;
using fftfalter::FFTFalter;

// Unit of the error bounds below, which are stated as multiples of this machine epsilon.
const double eps = std::numeric_limits<double>::epsilon();

// Wraps process in a lambda so runInCalls can drive it with the call lengths in sizes and gather
// one output signal.
Signal convolveInCalls(FFTFalter& falter, const Signal& x, const std::vector<size_t>& sizes)
{
    return runInCalls([&](const double* in, double* out, size_t n) { falter.process(in, out, n); }, x, sizes);
}

// Exactness against the long double direct convolution. Bound held: max |error| <= 8 eps times
// max|x| * sum|h| (the largest value any output sample can take); measured below 1 eps.
TEST(FFTFalter, MatchesDirectConvolutionForEveryBlockSizeAndSplit)
{
    struct Case
    {
        size_t blockSize;
        size_t responseLength;
    };
    // Covers block 1, a non-power-of-two block (3) and responses shorter than, equal to, one past
    // and many times the block; for example {64, 65} needs (65 + 63) / 64 = 2 partitions.
    const Case cases[] = {{1, 1},   {1, 37},   {3, 4},     {3, 50},     {64, 64},
                          {64, 65}, {64, 700}, {512, 300}, {512, 5000}, {8192, 20000}};
    for (const auto& c : cases)
    {
        // The convolver rounds the requested block up to a power of two (3 gives 4), and the
        // checks below expect that rounded value.
        const size_t block = fftfalter::nextPowerOfTwo(c.blockSize);
        const Signal h = decayingResponse(c.responseLength, unsigned(c.responseLength));
        // The input runs 3 blocks and 11 samples past the response length, so every partition
        // contributes and the last call ends mid-block.
        const Signal x = randomSignal(c.responseLength + 3 * block + 11, unsigned(c.blockSize));
        const Reference reference(x, h, block);
        const Split splits[] = {fixedCalls("one call", x.size()), fixedCalls("1 sample", 1),
                                fixedCalls("block", block), fixedCalls("3 blocks + 7", 3 * block + 7),
                                randomCalls(2 * block + 3, 11)};
        for (const auto& split : splits)
        {
            if (split.name == "1 sample" && block > 512)
                continue; // a transform of 2B per sample; the edges are covered by the two-stage table
            FFTFalter falter;
            ASSERT_TRUE(falter.init(c.blockSize, h.data(), h.size(), 48000.0));
            EXPECT_EQ(falter.getBlockLength(), block);
            // Ceiling division: a response of 5000 with block 512 gives (5000 + 511) / 512 = 10
            // partitions.
            EXPECT_EQ(falter.getPartitionCount(), (c.responseLength + block - 1) / block);
            const Signal y = convolveInCalls(falter, x, split.sizes(x.size()));
            const auto [error, at] = reference.worstRelativeError(y);
            EXPECT_LE(error, 8 * eps) << "block " << c.blockSize << ", response " << c.responseLength << ", "
                                      << split.name << ": worst at sample " << at;
        }
    }
}

// Responses with a known output: y = sum of gain * x delayed, or silence.
TEST(FFTFalter, KnownResponses)
{
    struct Tap
    {
        size_t delay;
        double gain;
    };
    struct Case
    {
        std::string name;
        size_t blockSize;
        Signal response;
        bool initResult;
        std::vector<Tap> expected;
    };
    Signal delayed300(301, 0.0);
    delayed300[300] = 1.0;
    // The trimming threshold is read from the library so the boundary cases sit exactly at, above
    // and below it.
    const double threshold = fftfalter::responseTrimThreshold;
    const Case cases[] = {
        {"identity, block 1", 1, {1.0}, true, {{0, 1.0}}},
        {"identity, block 512", 512, {1.0}, true, {{0, 1.0}}},
        {"impulse at 300, block 128 (three partitions)", 128, delayed300, true, {{300, 1.0}}},
        {"leading zeros delay the output", 3, {0.0, 0.0, 0.0, 0.0, 0.0, -2.0}, true, {{5, -2.0}}},
        {"trailing 5e-7 is trimmed", 64, {1.0, 0.0, 0.0, 0.0000005}, true, {{0, 1.0}}},
        {"a last sample exactly at the threshold stays",
         2,
         {1.0, 0.0, 0.0, threshold},
         true,
         {{0, 1.0}, {3, threshold}}},
        {"inner near-silence stays", 4, {0.5, 1e-9, 0.0, 0.25}, true, {{0, 0.5}, {1, 1e-9}, {3, 0.25}}},
        {"all below the threshold: silent", 16, Signal(100, 9e-7), true, {}},
        {"empty response: silent", 16, {}, true, {}},
        {"block size 0 fails", 0, {1.0, 0.5}, false, {}},
    };
    const Signal x = randomSignal(2000, 5);
    for (const auto& c : cases)
    {
        FFTFalter falter;
        EXPECT_EQ(falter.init(c.blockSize, c.response.data(), c.response.size(), 44100.0), c.initResult)
            << c.name;
        // A falter whose init failed is still fed; its empty expected tap list means every output
        // sample must be zero.
        const Signal y = convolveInCalls(falter, x, randomCalls(300, 3).sizes(x.size()));
        for (size_t t = 0; t < x.size(); ++t)
        {
            // Expected output built straight from the taps: the sum of gain times the input
            // delayed by each tap's delay.
            double expected = 0;
            for (const auto& tap : c.expected)
                if (t >= tap.delay)
                    expected += tap.gain * x[t - tap.delay];
            ASSERT_NEAR(y[t], expected, 1e-14) << c.name << ", sample " << t;
        }
    }
}

TEST(FFTFalter, ZeroLengthCallsResetAndReinit)
{
    const Signal h = decayingResponse(300, 1);
    const Signal x = randomSignal(1000, 2);
    FFTFalter reference;
    reference.init(64, h.data(), h.size(), 48000.0);
    // The reference takes the whole input in one call, so any dependence on call boundaries shows
    // up as a mismatch.
    const Signal expected = convolveInCalls(reference, x, {1000});

    // Zero-length calls between, and with null pointers, change nothing.
    FFTFalter falter;
    falter.init(64, h.data(), h.size(), 48000.0);
    Signal y(1000);
    for (size_t done = 0; done < 1000; done += 100)
    {
        // A zero length with null pointers must not touch memory or advance the convolver's state.
        falter.process(nullptr, nullptr, 0);
        falter.process(x.data() + done, y.data() + done, 0);
        falter.process(x.data() + done, y.data() + done, 100);
    }
    for (size_t t = 0; t < 1000; ++t)
        ASSERT_NEAR(y[t], expected[t], 1e-13) << "zero-length calls, sample " << t;

    // In place.
    Signal inPlace = x;
    FFTFalter same;
    same.init(64, h.data(), h.size(), 48000.0);
    for (size_t done = 0; done < 1000; done += 37)
        same.process(inPlace.data() + done, inPlace.data() + done, std::min<size_t>(37, 1000 - done));
    for (size_t t = 0; t < 1000; ++t)
        ASSERT_NEAR(inPlace[t], expected[t], 1e-13) << "in place, sample " << t;

    // After reset: silence. After a new init: no memory of earlier input.
    falter.reset();
    // After reset the convolver holds no partitions, so process can only write silence.
    EXPECT_EQ(falter.getPartitionCount(), 0u);
    Signal silent(100, 1.0);
    // The output is prefilled with 1.0 so that a process call that skips writing would fail the
    // check.
    falter.process(x.data(), silent.data(), 100);
    for (double v : silent)
        ASSERT_EQ(v, 0.0) << "after reset";
    falter.init(64, h.data(), h.size(), 48000.0);
    // The re-initialised falter must match a freshly built one, so no input from before reset may
    // linger in its buffers.
    const Signal fresh = convolveInCalls(falter, x, {1000});
    for (size_t t = 0; t < 1000; ++t)
        ASSERT_NEAR(fresh[t], expected[t], 1e-13) << "re-init must forget earlier input, sample " << t;
}

} // namespace
