#pragma once

#include "resources/ir/StereoResponse.h"

#include <vector>

namespace corvalune::ir
{

// The spectrum of a chamber's late tail: the half second from where the broadband energy
// decay of all four paths together has fallen by 40 dB, Hann-windowed, its power summed over
// the four paths in twelfth-octave bands from 200 Hz to 16 kHz. A room whose absorption
// changes gradually with frequency shows a smooth curve here; decay times that jump at band
// edges show up as steps.
struct LateTailSpectrum
{
    double startSeconds = 0.0;
    std::vector<double> bandCentres; // Hz
    std::vector<double> levelDb;     // band power, dB relative to the loudest band
    double largestStepDb = 0.0;      // between neighbouring bands
    double largestStepAt = 0.0;      // the upper band's centre, Hz
};

LateTailSpectrum measureLateTailSpectrum(const ChamberResponse& chamber, double sampleRate);

} // namespace corvalune::ir
