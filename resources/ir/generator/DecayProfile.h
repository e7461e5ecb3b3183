#pragma once

#include "resources/ir/ChamberDesign.h"

namespace corvalune::ir
{

// The reverberation time as a smooth function of frequency. A room's absorption changes
// gradually with frequency, so the decay rate (1 / RT) is interpolated linearly along the
// log-frequency axis between the octave centres, continued to the outer bands' edges and held
// beyond. The values at the centres are calibrated so that each octave band, measured as a
// whole, decays with its designed reverberation time: within an octave the rate varies, and
// the slower part of a band dominates its later decay.
class DecayProfile
{
public:
    explicit DecayProfile(const ChamberDesign& design);

    double getReverberationTime(double frequencyHz) const;

    // The octave-band T30 that a tail with this profile and the design's tone is expected to
    // show (the mean energy decay, measured with the analysis' band filters).
    BandValues getExpectedT30() const;

private:
    BandValues computeExpectedT30(const BandValues& nodes) const;

    const ChamberDesign& design;
    BandValues nodes{}; // reverberation times at the octave centres
};

} // namespace corvalune::ir
