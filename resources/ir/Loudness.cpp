#include "resources/ir/Loudness.h"

#include "resources/ir/Fft.h"

#include <algorithm>
#include <cstddef>

namespace corvalune::ir
{

double getPinkNoiseGain(const std::vector<double>& response, double sampleRate)
{
    const RealFft fft(RealFft::nextPowerOfTwo(response.size()));
    std::vector<RealFft::Complex> spectrum;
    fft.forward(response, spectrum);

    double weightedPower = 0.0, totalWeight = 0.0;
    for (size_t k = 1; k < spectrum.size(); ++k)
    {
        const double frequency = double(k) * sampleRate / double(fft.getSize());
        if (frequency < 20.0 || frequency > 20000.0)
            continue;
        const double weight = 1.0 / frequency;
        weightedPower += weight * std::norm(spectrum[k]);
        totalWeight += weight;
    }
    return totalWeight > 0.0 ? weightedPower / totalWeight : 0.0;
}

double getChamberPinkGain(const ChamberResponse& chamber, double sampleRate)
{
    return 0.5 * (getPinkNoiseGain(chamber.leftInput.left, sampleRate) +
                  getPinkNoiseGain(chamber.leftInput.right, sampleRate) +
                  getPinkNoiseGain(chamber.rightInput.left, sampleRate) +
                  getPinkNoiseGain(chamber.rightInput.right, sampleRate));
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
    return 0.5 * (getPinkNoiseGain(sum(chamber.leftInput.left, chamber.rightInput.left), sampleRate) +
                  getPinkNoiseGain(sum(chamber.leftInput.right, chamber.rightInput.right), sampleRate));
}

} // namespace corvalune::ir
