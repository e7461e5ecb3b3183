#pragma once

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/Fft.h"

#include <vector>

namespace corvalune::ir
{

// Loudspeaker and microphones: roll-off below about 22 Hz and above about 21 kHz.
double getRecordingChainMagnitude(double frequencyHz);

// The chamber's colour including the recording chain.
double getToneMagnitude(const ChamberDesign& design, double frequencyHz);

// Amplitude reflection factor of the walls per band, chosen so that a room of this
// geometry decays with the designed reverberation time (Eyring).
BandValues getWallReflection(const ChamberDesign& design, const RoomGeometry& room);

// Logarithm of the minimum-phase filter with the given magnitude per bin (bins 0 .. size/2
// of fft): real part log|H|, imaginary part the phase. Sums of these are products of filters.
std::vector<RealFft::Complex> makeMinimumPhaseLog(const std::vector<double>& magnitude, const RealFft& fft);

} // namespace corvalune::ir
