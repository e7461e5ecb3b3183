/*
 * Builds the two biquads of the K-weighting for any sample rate by the bilinear transform of a
 * shelf prototype and a high-pass prototype, and evaluates their combined power response at a
 * single frequency.
 */
#include "resources/ir/KWeighting.h"

#include <cmath>

namespace corvalune::ir
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Parameters of the two analogue prototypes behind the standard's 48 kHz coefficients.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfBandGainExponent = 0.4996667741545416;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;
} // namespace

std::complex<double> SecondOrderSection::getResponse(double frequencyHz, double sampleRate) const
{
    // Evaluates H at z^-1 = e^(-i 2 pi f / fs); at f = 0 this is the sum of the b coefficients
    // over 1 + a1 + a2.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * frequencyHz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

std::array<SecondOrderSection, 2> getKWeightingSections(double sampleRate)
{
    std::array<SecondOrderSection, 2> sections{};

    // Prewarping with tan puts the shelf corner at shelfFrequency after the bilinear map. The
    // section then has gain 1 at DC, where both sums reduce to 4k^2 / shelfNorm, and gain highGain
    // at Nyquist.
    const double k = std::tan(pi * shelfFrequency / sampleRate);
    const double highGain = std::pow(10.0, shelfGainDb / 20.0);
    const double bandGain = std::pow(highGain, shelfBandGainExponent);
    const double shelfNorm = 1.0 + k / shelfQ + k * k;
    sections[0] = {(highGain + bandGain * k / shelfQ + k * k) / shelfNorm,
                   2.0 * (k * k - highGain) / shelfNorm,
                   (highGain - bandGain * k / shelfQ + k * k) / shelfNorm, 2.0 * (k * k - 1.0) / shelfNorm,
                   (1.0 - k / shelfQ + k * k) / shelfNorm};

    const double h = std::tan(pi * highPassFrequency / sampleRate);
    const double highPassNorm = 1.0 + h / highPassQ + h * h;
    // A double zero at DC: the numerator stays 1, -2, 1, and only the pole coefficients are
    // divided by highPassNorm.
    sections[1] = {1.0, -2.0, 1.0, 2.0 * (h * h - 1.0) / highPassNorm,
                   (1.0 - h / highPassQ + h * h) / highPassNorm};
    return sections;
}

double getKWeightingPower(double frequencyHz, double sampleRate)
{
    double power = 1.0;
    // Both sections are rebuilt on every call; their squared magnitudes multiply because the
    // sections run in series.
    for (const auto& section : getKWeightingSections(sampleRate))
        power *= std::norm(section.getResponse(frequencyHz, sampleRate));
    return power;
}

} // namespace corvalune::ir
