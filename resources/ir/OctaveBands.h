#pragma once

#include <array>

namespace corvalune::ir
{

// Nine octave bands, 63 Hz to 16 kHz. Band b is centred on 1 kHz * 2^(b - 4) and
// spans half an octave either side; the outer bands reach down to DC and up to Nyquist.
constexpr int octaveBandCount = 9;

using BandValues = std::array<double, octaveBandCount>;

double getOctaveBandCentre(int band);
const char* getOctaveBandLabel(int band);

// Where a frequency sits on the band axis: band b's centre is at b, its edges at b +/- 0.5.
double getBandCoordinate(double frequencyHz);

enum class OuterBands
{
    open,   // the lowest band reaches down to DC, the highest up to Nyquist
    nominal // they end half an octave beyond their centres like the others
};

// Share of band b at a frequency. Neighbouring bands cross over with a raised-cosine
// transition transitionOctaves wide, centred on their common edge; with open outer bands
// the shares of all bands add up to exactly 1 at every frequency.
double getOctaveBandWeight(int band, double frequencyHz, double transitionOctaves,
                           OuterBands outer = OuterBands::open);

// A per-band value at any frequency: linear along the band axis between centres,
// held constant beyond the outermost centres.
double interpolateAcrossBands(const BandValues& values, double frequencyHz);

} // namespace corvalune::ir
