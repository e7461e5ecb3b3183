/*
 * Measures the spectrum of the late tail. It sums the squared samples of the four paths and finds
 * where their joint Schroeder curve has fallen by 40 dB. From there it Hann-windows half a second
 * of each path and adds the four power spectra. It then groups the bins into twelfth-octave bands,
 * normalises them to the loudest band and records the largest jump between neighbouring bands.
 */
#include "resources/ir/analysis/LateTailSpectrum.h"

#include "resources/ir/Fft.h"
#include "resources/ir/analysis/DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

LateTailSpectrum measureLateTailSpectrum(const ChamberResponse& chamber, double sampleRate)
{
    const std::vector<double>* paths[] = {&chamber.leftInput.left, &chamber.leftInput.right,
                                          &chamber.rightInput.left, &chamber.rightInput.right};
    // The first path sets the length; longer paths are cut to it, and shorter ones add only up to
    // their own size.
    const size_t length = paths[0]->size();
    std::vector<double> power(length, 0.0);
    for (const auto* path : paths)
        for (size_t n = 0; n < std::min(length, path->size()); ++n)
            power[n] += (*path)[n] * (*path)[n];

    LateTailSpectrum result;
    // If the curve never reaches -40 dB, start equals the length, every segment is zero, and all
    // bands sit at the same floor.
    const size_t start = findDecayLevel(getEnergyDecayCurveDbFromPower(power), -40.0);
    result.startSeconds = double(start) / sampleRate;
    const auto window = size_t(0.5 * sampleRate);

    // At 96 kHz the 48000-sample window is zero-padded to 65536 points, so bins are about 1.46 Hz
    // apart.
    const RealFft fft(RealFft::nextPowerOfTwo(window));
    std::vector<double> binPower(fft.getSpectrumSize(), 0.0), segment(window);
    std::vector<RealFft::Complex> spectrum;
    constexpr double pi = 3.14159265358979323846;
    for (const auto* path : paths)
    {
        for (size_t n = 0; n < window; ++n)
        {
            // Sampled at half-sample offsets, this symmetric window is never exactly zero at its
            // ends.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * (double(n) + 0.5) / double(window));
            segment[n] = start + n < path->size() ? hann * (*path)[start + n] : 0.0;
        }
        fft.forward(segment, spectrum);
        for (size_t k = 0; k < spectrum.size(); ++k)
            binPower[k] += std::norm(spectrum[k]);
    }

    const double binWidth = sampleRate / double(fft.getSize());
    for (int step = -28; step <= 48; ++step) // 1 kHz * 2^(step / 12): 198 Hz .. 16 kHz
    {
        const double centre = 1000.0 * std::exp2(step / 12.0);
        // Each band spans a twelfth of an octave around its centre: at 198.4 Hz, with 1.46 Hz
        // bins, that is bins 132 to 139.
        const auto first = size_t(std::ceil(centre * std::exp2(-1.0 / 24.0) / binWidth));
        const auto last =
            std::min(size_t(std::floor(centre * std::exp2(1.0 / 24.0) / binWidth)), binPower.size() - 1);
        double sum = 0.0;
        for (size_t k = first; k <= last; ++k)
            sum += binPower[k];
        result.bandCentres.push_back(centre);
        // The floor keeps the logarithm finite for a band with no power.
        result.levelDb.push_back(10.0 * std::log10(std::max(sum, 1.0e-300)));
    }

    const double loudest = *std::max_element(result.levelDb.begin(), result.levelDb.end());
    for (auto& level : result.levelDb)
        level -= loudest;
    for (size_t b = 1; b < result.levelDb.size(); ++b)
    {
        const double stepDb = std::abs(result.levelDb[b] - result.levelDb[b - 1]);
        // The comparison is strict, so among equal steps the lowest keeps the record; with no step
        // above 0 dB, largestStepAt stays 0.
        if (stepDb > result.largestStepDb)
        {
            result.largestStepDb = stepDb;
            result.largestStepAt = result.bandCentres[b];
        }
    }
    return result;
}

} // namespace corvalune::ir
