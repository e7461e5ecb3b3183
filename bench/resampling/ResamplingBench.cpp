// Prints how long one conversion of a 960001-sample response takes (median of several runs) and
// the high-quality mode's measured accuracy, for docs/resampling.md.
#include "preparation/SampleRateConversion.h"
#include "tests/preparation/SignalAnalysis.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr double sourceRate = 96000.0;
constexpr size_t responseLength = 960001; // the longest embedded response, 10 s at 96 kHz
// Odd, so the median is the single middle element, index 3 of 7.
constexpr int runs = 7;

// Gaussian noise from a fixed seed, so every run converts identical data. It decays by exp(-6.9),
// about 0.001 or -60 dB, from the first sample to the last.
DataBuffer<double>::Ptr makeDecayingNoise()
{
    DataBuffer<double>::Ptr buffer = new DataBuffer<double>(responseLength);
    std::mt19937 generator(5);
    std::normal_distribution<double> noise(0.0, 0.3);
    for (size_t i = 0; i < responseLength; ++i)
        buffer->samples[i] = noise(generator) * std::exp(-6.9 * static_cast<double>(i) / responseLength);
    return buffer;
}

// Returns -1 as soon as a conversion yields nothing, so that rate's column prints -1.0.
double medianMilliseconds(const DataBuffer<double>::Ptr& response, double targetRate, bool quick)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto output = convertSampleRate(response, sourceRate, targetRate, quick, [] { return false; });
        const auto stop = std::chrono::steady_clock::now();
        if (output == nullptr)
            return -1.0;
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    // nth_element only partly orders the times, enough for index 3 to hold the median of seven.
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

DataBuffer<double>::Ptr convertWithHighQuality(const DataBuffer<double>::Ptr& input, double targetRate)
{
    return convertSampleRate(input, sourceRate, targetRate, false, [] { return false; });
}

// Worst deviation from the ideal sine over tones up to and including `highestFrequency`.
double worstPassBandDeviation(double targetRate, double highestFrequency)
{
    double worst = 0.0;
    // Steps by 500 Hz, clamping the last step to highestFrequency so the top tone is measured
    // exactly once. For a 21609 Hz limit that is 500, 1000, … 21500, then 21609.
    for (double frequency = 500.0;; frequency = std::min(frequency + 500.0, highestFrequency))
    {
        const auto output =
            convertWithHighQuality(signal_analysis::makeSine(1 << 18, frequency, sourceRate), targetRate);
        // Only the middle half is compared, a quarter of the output away from each end of the
        // converted signal.
        const size_t begin = output->samples.size() / 4, end = output->samples.size() * 3 / 4;
        worst = std::max(
            worst, signal_analysis::maxDeviationFromSine(output->samples, begin, end, frequency, targetRate));
        if (frequency >= highestFrequency)
            return worst;
    }
}

// Least rejection, in dB, over tones from the new Nyquist frequency up to the old one.
double leastStopBandRejection(double targetRate)
{
    // Starts far above any decibel value, so the first measured tone replaces it.
    double least = 1e9;
    // From the new Nyquist frequency upward in 250 Hz steps, staying below 48 kHz. For 44100 that
    // is 22050, 22300, … 47800.
    for (double frequency = targetRate / 2.0; frequency < sourceRate / 2.0; frequency += 250.0)
    {
        const auto output =
            convertWithHighQuality(signal_analysis::makeSine(1 << 18, frequency, sourceRate), targetRate);
        const size_t begin = output->samples.size() / 4, end = output->samples.size() * 3 / 4;
        // Dividing by sqrt(0.5), the RMS of a sine of amplitude 1, turns the output's RMS into a
        // gain. Negating its decibels makes rejection positive, larger meaning better rejected.
        const double gain = signal_analysis::rms(output->samples, begin, end) / std::sqrt(0.5);
        least = std::min(least, -signal_analysis::toDecibels(gain));
    }
    return least;
}

double worstImpulseOffset(double targetRate)
{
    double worst = 0.0;
    // Impulses near the start, in the middle and 50000 samples before the end. For 480000 at 44.1
    // kHz the expected output position is 480000 × 44100 / 96000 = 220500.
    for (const size_t position : {size_t{50000}, size_t{480000}, responseLength - 50000})
    {
        const auto output =
            convertWithHighQuality(signal_analysis::makeImpulse(responseLength, position), targetRate);
        const double expected = static_cast<double>(position) * targetRate / sourceRate;
        const double found =
            signal_analysis::energyCentroid(output->samples, static_cast<size_t>(expected), 4000);
        worst = std::max(worst, std::abs(found - expected));
    }
    return worst;
}
} // namespace

int main()
{
    // The last rate, 60417 Hz, has an uneven ratio to 96 kHz.
    const double targetRates[] = {44100.0, 48000.0, 192000.0, 1.37 * 44100.0};
    const auto response = makeDecayingNoise();

    std::printf("one conversion of %zu samples at 96 kHz, median of %d runs\n", responseLength, runs);
    std::printf("%12s %18s %12s\n", "target Hz", "high quality ms", "quick ms");
    for (const double target : targetRates)
        std::printf("%12.1f %18.1f %12.1f\n", target, medianMilliseconds(response, target, false),
                    medianMilliseconds(response, target, true));

    std::printf("\nhigh quality: worst deviation from the ideal sine for tones up to 98 %% of the lower\n"
                "Nyquist frequency, least rejection of tones between the two Nyquist frequencies,\n"
                "worst offset of an impulse, in output samples\n");
    std::printf("%12s %16s %16s %16s\n", "target Hz", "pass band dev", "rejection dB", "impulse offset");
    for (const double target : targetRates)
    {
        // 98 % of the lower of the two Nyquist frequencies: 21609 Hz for 44.1 kHz, and 47040 Hz
        // for 192 kHz, where the source's 48 kHz is the lower.
        const double passBandEnd = 0.98 * std::min(sourceRate, target) / 2.0;
        std::printf("%12.1f %16.2e ", target, worstPassBandDeviation(target, passBandEnd));
        // Rejection is tested only when converting down. Going up to 192 kHz leaves no band
        // between the two Nyquist frequencies.
        if (target < sourceRate)
            std::printf("%16.1f ", leastStopBandRejection(target));
        else
            std::printf("%16s ", "-");
        std::printf("%16.2e\n", worstImpulseOffset(target));
    }
    return 0;
}
