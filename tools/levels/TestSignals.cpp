/*
 * Pink noise is built as a spectrum and inverse-transformed, then scaled to the requested RMS.
 * K-weighted energy runs the signal through the K-weighting biquad sections one after another and
 * sums the squares of the result. Plain energy is that sum without the filters. The level meter
 * divides two such energies to compare output with input.
 */
#include "levels/TestSignals.h"

#include "resources/ir/Fft.h"
#include "resources/ir/KWeighting.h"

#include <cmath>
#include <random>

namespace corvalune::levels
{
std::vector<double> makePinkNoise(double sampleRate, double seconds, uint64_t seed, double rmsLevel)
{
    using ir::RealFft;
    // The length is rounded up to a power of two: 1.5 s at 48 kHz is 72000 samples, which becomes
    // 131072.
    const RealFft fft(RealFft::nextPowerOfTwo(static_cast<size_t>(std::ceil(seconds * sampleRate))));
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);

    std::vector<RealFft::Complex> spectrum(fft.getSpectrumSize());
    // Bin 0 (DC) is skipped, and bins outside 20 Hz to 20 kHz stay zero. Magnitude 1/sqrt(f) gives
    // power proportional to 1/f, which means equal energy per octave.
    for (size_t k = 1; k < spectrum.size(); ++k)
    {
        const double frequency = static_cast<double>(k) * sampleRate / static_cast<double>(fft.getSize());
        const double angle = phase(random); // drawn for every bin: the phases do not depend on the band
        if (frequency >= 20.0 && frequency <= 20000.0)
            spectrum[k] = std::polar(1.0 / std::sqrt(frequency), angle);
    }

    std::vector<double> noise;
    fft.inverse(spectrum, noise);
    // The RMS is taken over the whole inverse-transformed length, so scaling sets the RMS of
    // exactly the vector returned.
    const double rms = std::sqrt(getEnergy(noise) / static_cast<double>(noise.size()));
    for (auto& x : noise)
        x *= rmsLevel / rms;
    return noise;
}

double getKWeightedEnergy(const std::vector<double>& signal, double sampleRate)
{
    std::vector<double> weighted(signal);
    for (const auto& s : ir::getKWeightingSections(sampleRate))
    {
        // Each section starts from zero state and filters the whole signal in place in direct form
        // I. The next section therefore filters this section's output, which cascades the stages.
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (auto& value : weighted)
        {
            const double y = s.b0 * value + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = value;
            y2 = y1;
            y1 = y;
            value = y;
        }
    }
    return getEnergy(weighted);
}

double getEnergy(const std::vector<double>& signal)
{
    double sum = 0.0;
    for (double x : signal)
        sum += x * x;
    return sum;
}
} // namespace corvalune::levels
