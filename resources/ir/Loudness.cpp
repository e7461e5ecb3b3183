/*
 * Estimates power gains of impulse responses from their FFT spectra, weighting each bin between 20
 * Hz and 20 kHz as pink noise would excite it. The single-response gain is a 1/f-weighted mean of
 * |H|^2. The chamber gains combine the four input-to-output paths: they sum powers for
 * uncorrelated stereo input, or sum the responses first for a mono feed. The loudness gain also
 * folds K-weighting and a feed response into the per-bin weights.
 */
#include "resources/ir/Loudness.h"

#include "resources/ir/Fft.h"
#include "resources/ir/KWeighting.h"

#include <algorithm>
#include <cstddef>

namespace corvalune::ir
{

double getPinkNoiseGain(const std::vector<double>& response, double sampleRate)
{
    // Builds a new transform on every call; the chamber functions below build one and share it
    // across their paths.
    return getPinkNoiseGain(response, sampleRate, RealFft(RealFft::nextPowerOfTwo(response.size())));
}

double getPinkNoiseGain(const std::vector<double>& response, double sampleRate, const RealFft& fft)
{
    std::vector<RealFft::Complex> spectrum;
    fft.forward(response, spectrum);

    double weightedPower = 0.0, totalWeight = 0.0;
    // Bin 0 (DC) is skipped. The bin spacing is sampleRate / size, so at 96 kHz with size 1048576
    // bin 1 sits near 0.09 Hz and drops out at the 20 Hz limit anyway.
    for (size_t k = 1; k < spectrum.size(); ++k)
    {
        const double frequency = double(k) * sampleRate / double(fft.getSize());
        if (frequency < 20.0 || frequency > 20000.0)
            continue;
        const double weight = 1.0 / frequency;
        weightedPower += weight * std::norm(spectrum[k]);
        totalWeight += weight;
    }
    // Returns 0 when no bin falls inside the band, for example a size-4 transform at 96 kHz, whose
    // only nonzero bin below Nyquist is at 24 kHz.
    return totalWeight > 0.0 ? weightedPower / totalWeight : 0.0;
}

double getChamberPinkGain(const ChamberResponse& chamber, double sampleRate)
{
    const RealFft fft(RealFft::nextPowerOfTwo(chamber.leftInput.left.size()));
    double sum = 0.0;
    for (const auto* path : {&chamber.leftInput.left, &chamber.leftInput.right, &chamber.rightInput.left,
                             &chamber.rightInput.right})
        sum += getPinkNoiseGain(*path, sampleRate, fft);
    // Each output hears both inputs, whose uncorrelated powers add, so the four path gains sum to
    // twice the mean gain per output.
    return 0.5 * sum;
}

double getChamberMonoPinkGain(const ChamberResponse& chamber, double sampleRate)
{
    auto sum = [](const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> total(std::max(a.size(), b.size()), 0.0);
        for (size_t n = 0; n < a.size(); ++n)
            total[n] += a[n];
        for (size_t n = 0; n < b.size(); ++n)
            total[n] += b[n];
        return total;
    };
    // Both inputs carry the same signal at the same power as one input had.
    const RealFft fft(RealFft::nextPowerOfTwo(chamber.leftInput.left.size()));
    // The two responses into each output are summed sample by sample before measuring, because
    // coherent copies of one signal add in amplitude, not in power.
    return 0.5 * (getPinkNoiseGain(sum(chamber.leftInput.left, chamber.rightInput.left), sampleRate, fft) +
                  getPinkNoiseGain(sum(chamber.leftInput.right, chamber.rightInput.right), sampleRate, fft));
}

double getChamberLoudnessGain(const ChamberResponse& chamber, double sampleRate,
                              const std::function<double(double)>& feedPower, double listeningRate)
{
    const RealFft fft(RealFft::nextPowerOfTwo(chamber.leftInput.left.size()));
    // Each bin's input weight is pink (1/f) times K-weighting, and the path weight also includes
    // the feed; the feed therefore shapes only the output, and the input power is that of
    // K-weighted dry pink noise.
    std::vector<double> inputWeight(fft.getSpectrumSize(), 0.0), pathWeight(fft.getSpectrumSize(), 0.0);
    double inputPower = 0.0;
    for (size_t k = 1; k < inputWeight.size(); ++k)
    {
        const double frequency = double(k) * sampleRate / double(fft.getSize());
        if (frequency < 20.0 || frequency > 20000.0)
            continue;
        // The K-weighting is evaluated at listeningRate, while each bin's frequency comes from
        // sampleRate.
        inputWeight[k] = getKWeightingPower(frequency, listeningRate) / frequency;
        pathWeight[k] = inputWeight[k] * feedPower(frequency);
        inputPower += inputWeight[k];
    }

    double outputPower = 0.0;
    std::vector<RealFft::Complex> spectrum;
    for (const auto* path : {&chamber.leftInput.left, &chamber.leftInput.right, &chamber.rightInput.left,
                             &chamber.rightInput.right})
    {
        fft.forward(*path, spectrum);
        for (size_t k = 1; k < spectrum.size(); ++k)
            outputPower += pathWeight[k] * std::norm(spectrum[k]);
    }
    // The 0.5 averages over the two outputs, as in getChamberPinkGain.
    return inputPower > 0.0 ? 0.5 * outputPower / inputPower : 0.0;
}

} // namespace corvalune::ir
