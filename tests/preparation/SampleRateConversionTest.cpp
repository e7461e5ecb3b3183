/*
 * Tests convertSampleRate and getConvertedLength in both quick and high-quality mode. The checks
 * cover the output length, the equal-rate shortcut, that the input keeps its samples and gains no
 * lasting reference, that null buffers and unusable rates are refused, how the stop callback is
 * polled and obeyed, that an empty callback is accepted, and that quick mode keeps a low tone's
 * pitch and level. Most cases loop over the modes table, so one check covers both paths.
 */
#include "preparation/SampleRateConversion.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
struct Mode
{
    const char* name;
    bool quick;
};
// The quick flag goes straight into convertSampleRate's fourth argument, so each entry picks one
// conversion path.
constexpr Mode modes[] = {{"quick", true}, {"high quality", false}};

// A stop test that never asks to stop, shared by the tests that need the conversion to run to the
// end.
const std::function<bool()> neverStop = [] { return false; };
} // namespace

TEST(SampleRateConversion, OutputLengthIsTheCeilingOfTheScaledLength)
{
    struct Case
    {
        const char* name;
        size_t length;
        double sourceRate;
        double targetRate;
        size_t expected;
    };
    // Each expected length is ceil(length × target / source). For example, 100 × 44100 / 96000 =
    // 45.9375 gives 46, 11 × 0.5 = 5.5 gives 6, and 960001 × 4410 / 96000 = 44100.046 gives 44101.
    // An empty input gives 0.
    const Case cases[] = {
        {"96k to 48k", 576000, 96000.0, 48000.0, 288000},
        {"96k to 44.1k, 45.94 rounds up", 100, 96000.0, 44100.0, 46},
        {"96k to 192k doubles", 1000, 96000.0, 192000.0, 2000},
        {"96k to 192k doubles an odd length", 960001, 96000.0, 192000.0, 1920002},
        {"96k to 48k, odd length rounds up", 11, 96000.0, 48000.0, 6},
        {"stretch 0.1 at 44.1k", 960001, 96000.0, 4410.0, 44101},
        {"empty", 0, 96000.0, 44100.0, 0},
    };

    for (const auto& c : cases)
    {
        // Checks the length helper and each mode's actual output against the same number, so the
        // two must agree.
        EXPECT_EQ(getConvertedLength(c.length, c.sourceRate, c.targetRate), c.expected) << c.name;
        const auto input = signal_analysis::makeSine(c.length, 440.0, c.sourceRate);
        for (const auto& mode : modes)
        {
            const auto output = convertSampleRate(input, c.sourceRate, c.targetRate, mode.quick, neverStop);
            ASSERT_NE(output, nullptr) << c.name << ", " << mode.name;
            EXPECT_EQ(output->samples.size(), c.expected) << c.name << ", " << mode.name;
        }
    }
}

TEST(SampleRateConversion, EqualRates)
{
    const auto input = signal_analysis::makeSine(5000, 1000.0, 96000.0);

    // In quick mode, rates that are equal or within 5e-8 of each other return the very same buffer
    // pointer.
    EXPECT_EQ(convertSampleRate(input, 96000.0, 96000.0, true, neverStop), input) << "quick, equal";
    EXPECT_EQ(convertSampleRate(input, 96000.0, 96000.0 + 5e-8, true, neverStop), input)
        << "quick, within 1e-7";

    // A gap of 1e-6 is too large for that shortcut, so quick mode must convert and return a new
    // buffer.
    const auto apart = convertSampleRate(input, 96000.0, 96000.0 + 1e-6, true, neverStop);
    ASSERT_NE(apart, nullptr);
    EXPECT_NE(apart, input) << "quick, 1e-6 apart is a conversion";

    // At equal rates, high-quality mode still allocates a new buffer, but its samples must match
    // the input exactly.
    const auto highQuality = convertSampleRate(input, 96000.0, 96000.0, false, neverStop);
    ASSERT_NE(highQuality, nullptr);
    EXPECT_NE(highQuality, input) << "high quality always returns a new buffer";
    EXPECT_EQ(highQuality->samples, input->samples) << "high quality at equal rates is exact";
}

TEST(SampleRateConversion, NeverModifiesTheGivenBuffer)
{
    const double targetRates[] = {44100.0, 48000.0, 192000.0, 60417.3};
    const auto input = signal_analysis::makeSine(30000, 5000.0, 96000.0);
    // A lone spike at sample 12345 makes any write into the input visible in the comparison below.
    input->samples[12345] = 1.5; // a transient, so that an in-place write would show
    const std::vector<double> original = input->samples;

    for (const auto& mode : modes)
        for (const double target : targetRates)
        {
            const auto output = convertSampleRate(input, 96000.0, target, mode.quick, neverStop);
            ASSERT_NE(output, nullptr) << mode.name << " to " << target;
            EXPECT_NE(output, input) << mode.name << " to " << target;
            EXPECT_EQ(input->samples, original) << mode.name << " to " << target;
            // A count of 1 means only `input` holds the buffer, so the conversion kept no
            // reference after it returned.
            EXPECT_EQ(input->getReferenceCount(), 1) << mode.name << " to " << target << " kept a reference";
        }
}

TEST(SampleRateConversion, RejectsNullBuffersAndUnusableRates)
{
    const auto input = signal_analysis::makeSine(1000, 1000.0, 96000.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        DataBuffer<double>::Ptr buffer;
        double sourceRate;
        double targetRate;
    };
    // Covers a null buffer and rates that are zero, negative, NaN or infinite. Every case must
    // return nullptr in both modes.
    const Case cases[] = {
        {"null buffer", nullptr, 96000.0, 48000.0}, {"target rate 0", input, 96000.0, 0.0},
        {"source rate 0", input, 0.0, 48000.0},     {"negative target", input, 96000.0, -48000.0},
        {"NaN target", input, 96000.0, nan},        {"infinite target", input, 96000.0, infinity},
        {"NaN source", input, nan, 48000.0},
    };

    for (const auto& c : cases)
        for (const auto& mode : modes)
            EXPECT_EQ(convertSampleRate(c.buffer, c.sourceRate, c.targetRate, mode.quick, neverStop), nullptr)
                << c.name << ", " << mode.name;
}

// The stop test sits before every block of 8192 samples: once it answers true, the conversion
// returns null without asking again, so a stop is answered within one block.
TEST(SampleRateConversion, StopRequestReturnsNullWithinOneBlock)
{
    const auto input = signal_analysis::makeSine(200000, 1000.0, 96000.0);
    const double targetRates[] = {48000.0, 192000.0};

    for (const auto& mode : modes)
        for (const double target : targetRates)
            for (const int stopAtCheck : {1, 2, 5})
            {
                int checks = 0;
                // The callback counts its calls and asks to stop from call number stopAtCheck
                // onward. 200000 input samples make about 24 blocks of 8192, and 100000 output
                // samples at 48 kHz make about 12, so even a stop at the fifth check comes before
                // the end.
                const auto result = convertSampleRate(input, 96000.0, target, mode.quick,
                                                      [&] { return ++checks >= stopAtCheck; });
                const std::string label = std::string(mode.name) + " to " + std::to_string(target) +
                                          ", stop at check " + std::to_string(stopAtCheck);
                EXPECT_EQ(result, nullptr) << label;
                // If the count equals stopAtCheck, the conversion did not ask again after the
                // first true answer.
                EXPECT_EQ(checks, stopAtCheck) << label << ": went on after the stop";
            }
}

TEST(SampleRateConversion, WorksWithoutAStopTest)
{
    const auto input = signal_analysis::makeSine(20000, 1000.0, 96000.0);
    for (const auto& mode : modes)
    {
        // {} is an empty std::function, so no stop test is given at all.
        const auto output = convertSampleRate(input, 96000.0, 44100.0, mode.quick, {});
        ASSERT_NE(output, nullptr) << mode.name;
        // 20000 × 44100 / 96000 = 9187.5, which rounds up to 9188.
        EXPECT_EQ(output->samples.size(), 9188u) << mode.name;
    }
}

// The framework's interpolator is coarse, but a tone must come out at the right pitch and level,
// which catches a wrong ratio, channel or block offset.
TEST(SampleRateConversion, QuickModeKeepsALowTone)
{
    const double targetRates[] = {44100.0, 48000.0, 192000.0};
    const double frequency = 441.0;
    // One second of a 441 Hz unit sine at 96 kHz.
    const auto input = signal_analysis::makeSine(96000, frequency, 96000.0);

    for (const double target : targetRates)
    {
        const auto output = convertSampleRate(input, 96000.0, target, true, neverStop);
        ASSERT_NE(output, nullptr) << target;
        // Measures only the middle 80 % of the output, leaving a tenth at each end out of the fit.
        const size_t begin = output->samples.size() / 10, end = output->samples.size() * 9 / 10;
        const auto fit = signal_analysis::fitSine(output->samples, begin, end, frequency, target);
        // The amplitude must be within 1 % and the frequency within 0.01 Hz.
        EXPECT_NEAR(fit.amplitude, 1.0, 0.01) << target;
        EXPECT_NEAR(signal_analysis::measureFrequency(output->samples, begin, end, frequency, target),
                    frequency, 0.01)
            << target;
    }
}
