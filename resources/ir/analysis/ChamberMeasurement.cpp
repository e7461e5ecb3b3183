/*
 * Measures a true-stereo chamber's impulse responses: per octave band its reverberation time,
 * level and tail correlation between channels, plus early-reflection statistics, pink-noise gains
 * and peak. measureChamber splits each of the four input-to-output paths into octave bands,
 * derives an energy decay curve per band, and reads T30 and decay points from it. Per-path figures
 * are averaged over the four paths with weight 0.25. The helpers locate the direct sound with a
 * threshold and measure energies in windows timed from it.
 */
#include "resources/ir/analysis/ChamberMeasurement.h"

#include "resources/ir/Loudness.h"
#include "resources/ir/analysis/DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

namespace
{

double toDb(double power)
{
    // Flooring power at 1e-30 makes silence read -300 dB instead of minus infinity.
    return 10.0 * std::log10(std::max(power, 1.0e-30));
}

double getPeak(const ChamberResponse& chamber)
{
    double peak = 0.0;
    for (const auto* channel : {&chamber.leftInput.left, &chamber.leftInput.right, &chamber.rightInput.left,
                                &chamber.rightInput.right})
        for (double x : *channel)
            peak = std::max(peak, std::abs(x));
    return peak;
}

double getEnergy(const std::vector<double>& signal)
{
    double sum = 0.0;
    for (double x : signal)
        sum += x * x;
    return sum;
}

size_t findFirstArrival(const std::vector<double>& response)
{
    double peak = 0.0;
    for (double x : response)
        peak = std::max(peak, std::abs(x));
    size_t arrival = 0;
    // The first sample that reaches a tenth of the response's own peak counts as the direct sound;
    // an empty or all-zero response gives 0.
    while (arrival < response.size() && std::abs(response[arrival]) < 0.1 * peak)
        ++arrival;
    return arrival;
}

double getEnergy(const std::vector<double>& signal, double sampleRate, size_t origin, double from, double to)
{
    // Window bounds are seconds relative to origin, clamped to the signal: with origin 1000 at 96
    // kHz, from = -0.0005 starts at sample 952.
    const auto index = [&](double seconds)
    { return size_t(std::clamp(double(origin) + seconds * sampleRate, 0.0, double(signal.size()))); };
    double sum = 0.0;
    for (size_t n = index(from); n < index(to); ++n)
        sum += signal[n] * signal[n];
    return sum;
}

// Kurtosis of the 60 ms after the first arrival, skipping the arrival itself.
double getEarlyKurtosis(const std::vector<double>& response, double sampleRate)
{
    // The window begins 1 ms after the arrival (96 samples at 96 kHz) and spans 60 ms (5760
    // samples); both bounds are cut off at the end of the response.
    const size_t begin = std::min(response.size(), findFirstArrival(response) + size_t(0.001 * sampleRate));
    const size_t end = std::min(response.size(), begin + size_t(0.06 * sampleRate));

    double second = 0.0, fourth = 0.0;
    for (size_t n = begin; n < end; ++n)
    {
        const double square = response[n] * response[n];
        second += square;
        fourth += square * square;
    }
    const double count = double(end - begin);
    // N sum x^4 / (sum x^2)^2 is about 3 for Gaussian noise and grows when the energy sits in a
    // few discrete reflections; a silent window gives 0.
    return second > 0.0 ? count * fourth / (second * second) : 0.0;
}

double getEarlyToDirectDb(const std::vector<double>& response, double sampleRate)
{
    const size_t arrival = findFirstArrival(response);
    // Divides the energy from 1 to 50 ms after the arrival by the energy from 0.5 ms before to 1
    // ms after it.
    return toDb(getEnergy(response, sampleRate, arrival, 0.001, 0.05) /
                getEnergy(response, sampleRate, arrival, -0.0005, 0.001));
}

} // namespace

ChamberMeasurement measureChamber(const ChamberResponse& chamber, double sampleRate)
{
    ChamberMeasurement result;
    // The splitter is sized from leftInput.left and reused for all four paths.
    const OctaveBandSplitter splitter(chamber.leftInput.left.size(), sampleRate);

    std::array<BandValues, 4> pathRt60{};
    int path = 0;
    for (const StereoResponse* input : {&chamber.leftInput, &chamber.rightInput})
    {
        const auto leftBands = splitter.split(input->left);
        const auto rightBands = splitter.split(input->right);
        const double leftTotal = getEnergy(input->left), rightTotal = getEnergy(input->right);
        // Two inputs with two outputs each make four paths, so the 0.25 weight makes each
        // accumulated figure the mean over the four.
        result.earlyKurtosis +=
            0.25 * (getEarlyKurtosis(input->left, sampleRate) + getEarlyKurtosis(input->right, sampleRate));
        result.earlyToDirectDb += 0.25 * (getEarlyToDirectDb(input->left, sampleRate) +
                                          getEarlyToDirectDb(input->right, sampleRate));
        for (int band = 0; band < octaveBandCount; ++band)
        {
            const auto& left = leftBands[size_t(band)];
            const auto& right = rightBands[size_t(band)];
            const auto leftCurve = getEnergyDecayCurveDb(left);
            const auto rightCurve = getEnergyDecayCurveDb(right);
            // Band level is taken relative to the path's own total energy, so it describes
            // spectral balance rather than gain.
            result.levelDb[size_t(band)] +=
                0.25 * (toDb(getEnergy(left) / leftTotal) + toDb(getEnergy(right) / rightTotal));
            // Paths 0 and 1 are the left input's outputs and paths 2 and 3 the right input's; path
            // advances by 2 per input.
            pathRt60[size_t(path)][size_t(band)] = getT30(leftCurve, sampleRate);
            pathRt60[size_t(path) + 1][size_t(band)] = getT30(rightCurve, sampleRate);

            // The tail: from where the band has lost 5 dB to where it has lost 25.
            const size_t begin = std::max(findDecayLevel(leftCurve, -5.0), findDecayLevel(rightCurve, -5.0));
            // Taking the later start and the earlier end keeps the window inside the -5 to -25 dB
            // range for both channels; the 0.5 averages the correlation over the two inputs.
            const size_t end = std::min(findDecayLevel(leftCurve, -25.0), findDecayLevel(rightCurve, -25.0));
            result.correlation[size_t(band)] += 0.5 * getCorrelation(left, right, begin, end);
        }
        path += 2;
    }

    for (int band = 0; band < octaveBandCount; ++band)
    {
        double mean = 0.0;
        for (const auto& rt : pathRt60)
            mean += 0.25 * rt[size_t(band)];
        double spread = 0.0;
        for (const auto& rt : pathRt60)
            spread = std::max(spread, mean > 0.0 ? std::abs(rt[size_t(band)] / mean - 1.0) : 1.0);
        result.rt60[size_t(band)] = mean;
        result.rt60Spread[size_t(band)] = spread;
    }

    result.pinkGainDb = toDb(getChamberPinkGain(chamber, sampleRate));
    result.monoPinkGainDb = toDb(getChamberMonoPinkGain(chamber, sampleRate));
    // The peak is an amplitude, hence 20 log10, floored at 1e-30 like the powers in toDb.
    result.peakDb = 20.0 * std::log10(std::max(getPeak(chamber), 1.0e-30));
    return result;
}

} // namespace corvalune::ir
