#pragma once

#include <array>
#include <complex>

namespace corvalune::ir
{

// One second-order section, coefficients divided by a0.
struct SecondOrderSection
{
    double b0, b1, b2, a1, a2;

    // The section's gain at a frequency, for a given sample rate.
    std::complex<double> getResponse(double frequencyHz, double sampleRate) const;
};

// The K-weighting of loudness measurement (ITU-R BS.1770): a high shelf of about +4 dB
// above 2 kHz (the head's effect) followed by a high-pass near 38 Hz, designed for any
// sample rate from their analogue prototypes; at 48 kHz it gives the standard's coefficients.
std::array<SecondOrderSection, 2> getKWeightingSections(double sampleRate);

// |K(f)|^2 at a frequency.
double getKWeightingPower(double frequencyHz, double sampleRate);

} // namespace corvalune::ir
