#include "plugin/Biquad.h"

#include <algorithm>
#include <cmath>

namespace
{
// A design frequency at or past Nyquist gives poles outside the unit circle;
// at absurdly low host rates the filter is designed just below it instead.
double belowNyquist(double frequency, double sampleRate) noexcept
{
    return std::min(frequency, 0.45 * sampleRate);
}
} // namespace

Biquad Biquad::highPass(double frequency, double sampleRate) noexcept
{
    const double w0 = 2.0 * M_PI * belowNyquist(frequency, sampleRate) / sampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double a0 = 1.0 + s;

    Biquad f;
    f.b0 = (1.0 + c) / 2.0 / a0;
    f.b1 = -(1.0 + c) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - s) / (1.0 + s);
    return f;
}

Biquad Biquad::peak(double frequency, double sampleRate, double q, double amplitude) noexcept
{
    const double w0 = 2.0 * M_PI * belowNyquist(frequency, sampleRate) / sampleRate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha / amplitude;

    Biquad f;
    f.b0 = (1.0 + alpha * amplitude) / a0;
    f.b1 = -2.0 * c / a0;
    f.a1 = f.b1;
    f.b2 = (1.0 - alpha * amplitude) / a0;
    f.a2 = (1.0 - alpha / amplitude) / (1.0 + alpha / amplitude);
    return f;
}
