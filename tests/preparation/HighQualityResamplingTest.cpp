#include "preparation/SampleRateConversion.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sourceRate = 96000.0;
// An irrational-looking ratio, as any stretch factor gives.
constexpr double stretchedRate = 1.37 * 44100.0;

DataBuffer<double>::Ptr convert(const DataBuffer<double>::Ptr& input, double targetRate)
{
    return convertSampleRate(input, sourceRate, targetRate, false, [] { return false; });
}

// The middle half of the output, clear of the onset and end transients of the filter.
struct SteadyRegion
{
    size_t begin, end;
};
SteadyRegion steadyRegion(const DataBuffer<double>& output)
{
    return {output.samples.size() / 4, output.samples.size() * 3 / 4};
}
} // namespace

// Held: up to 98 % of the lower Nyquist frequency the output is the ideal sine at the new rate
// within 1e-8 (amplitude, frequency and phase together); measured: within 3e-10.
TEST(HighQualityResampling, KeepsASineInThePassBand)
{
    struct Case
    {
        double targetRate;
        double frequency;
    };
    const Case cases[] = {
        {44100.0, 997.0},    {44100.0, 10000.0},     {44100.0, 21600.0}, // 98 % of 22050 Hz
        {48000.0, 12000.0},  {48000.0, 23500.0},     {192000.0, 997.0},        {192000.0, 10000.0},
        {192000.0, 47000.0}, {stretchedRate, 997.0}, {stretchedRate, 15000.0}, {stretchedRate, 29600.0},
    };
    constexpr double tolerance = 1e-8;

    for (const auto& c : cases)
    {
        const auto input = signal_analysis::makeSine(1 << 18, c.frequency, sourceRate);
        const auto output = convert(input, c.targetRate);
        ASSERT_NE(output, nullptr);
        const auto [begin, end] = steadyRegion(*output);
        const auto fit = signal_analysis::fitSine(output->samples, begin, end, c.frequency, c.targetRate);
        const double frequency =
            signal_analysis::measureFrequency(output->samples, begin, end, c.frequency, c.targetRate);

        const auto label = ::testing::Message() << c.frequency << " Hz to " << c.targetRate << " Hz";
        EXPECT_NEAR(fit.amplitude, 1.0, tolerance) << label;
        EXPECT_NEAR(frequency, c.frequency, 1e-6) << label;
        EXPECT_LE(
            signal_analysis::maxDeviationFromSine(output->samples, begin, end, c.frequency, c.targetRate),
            tolerance)
            << label;
    }
}

// Held: at least 190 dB against tones from the new Nyquist frequency up to the old one (the
// design gives 198.7 dB; measured at least 205 dB at 44.1 and 48 kHz, 192.9 dB at a stretched rate).
TEST(HighQualityResampling, RejectsTonesAboveTheNewNyquistFrequency)
{
    struct Case
    {
        double targetRate;
        double frequency;
    };
    const Case cases[] = {
        {44100.0, 22050.0},       {44100.0, 22100.0},       {44100.0, 23000.0}, {44100.0, 30000.0},
        {44100.0, 47900.0},       {48000.0, 24100.0},       {48000.0, 40000.0}, {stretchedRate, 30300.0},
        {stretchedRate, 40000.0}, {stretchedRate, 47990.0},
    };
    constexpr double requiredRejection = 190.0;

    for (const auto& c : cases)
    {
        const auto input = signal_analysis::makeSine(1 << 18, c.frequency, sourceRate);
        const auto output = convert(input, c.targetRate);
        ASSERT_NE(output, nullptr);
        const auto [begin, end] = steadyRegion(*output);
        const double inputRms = std::sqrt(0.5);
        const double rejection =
            -signal_analysis::toDecibels(signal_analysis::rms(output->samples, begin, end) / inputRms);
        EXPECT_GE(rejection, requiredRejection) << c.frequency << " Hz to " << c.targetRate << " Hz";
    }
}

// An impulse comes out centred where it went in, within a millionth of a sample (measured: 1e-9),
// near the start and near the end of a response as long as the longest embedded one: no delay is
// added and the clock does not drift. (The positions
// keep the whole filter kernel, about 900 samples at 4410 Hz, inside the output.)
TEST(HighQualityResampling, KeepsAnImpulseAtItsTime)
{
    const double targetRates[] = {44100.0, 48000.0, 192000.0, stretchedRate, 0.1 * 44100.0};
    constexpr size_t length = 960001;
    const size_t positions[] = {50000, 480000, length - 50000};

    for (const double target : targetRates)
        for (const size_t position : positions)
        {
            const auto output = convert(signal_analysis::makeImpulse(length, position), target);
            ASSERT_NE(output, nullptr);
            const double expected = static_cast<double>(position) * target / sourceRate;
            const size_t radius = static_cast<size_t>(4000.0 * std::max(1.0, target / sourceRate));
            const double found =
                signal_analysis::energyCentroid(output->samples, static_cast<size_t>(expected), radius);
            EXPECT_NEAR(found, expected, 1e-6) << "impulse at " << position << " to " << target << " Hz";
        }
}
