/*
 * Resamples the signal at a sinusoidally moving read position using a 16-tap Hann-windowed sinc.
 * The output has the same length as the input.
 */
#include "resources/ir/generator/TailModulation.h"

#include <cmath>
#include <cstddef>

namespace corvalune::ir
{

std::vector<double> applySwingingDelay(const std::vector<double>& signal, double sampleRate, double depth,
                                       double rateHz, double phase)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int halfWidth = 8;
    const double depthSamples = depth * sampleRate;
    const long length = long(signal.size());

    std::vector<double> result(signal.size(), 0.0);
    for (long n = 0; n < length; ++n)
    {
        // The read point swings ±depthSamples around n. For example, depth 0.002 s at 96 kHz moves
        // it up to 192 samples.
        const double position =
            double(n) - depthSamples * std::sin(2.0 * pi * rateHz * double(n) / sampleRate + phase);
        const long base = long(std::floor(position));
        // sin(pi x) only changes sign from one tap to the next.
        const long first = base - halfWidth + 1;
        double sinPiX = std::sin(pi * (double(first) - position));
        double sum = 0.0;
        // sin(π(x+1)) = -sin(πx), so one sine per output sample serves all 16 taps.
        for (long i = first; i <= base + halfWidth; ++i, sinPiX = -sinPiX)
        {
            // Samples outside the signal count as zero.
            if (i < 0 || i >= length)
                continue;
            const double x = double(i) - position;
            const double sinc = std::abs(x) < 1.0e-12 ? 1.0 : sinPiX / (pi * x);
            // A Hann window that reaches zero at ±halfWidth.
            const double window = 0.5 + 0.5 * std::cos(pi * x / halfWidth);
            sum += signal[size_t(i)] * sinc * window;
        }
        result[size_t(n)] = sum;
    }
    return result;
}

} // namespace corvalune::ir
