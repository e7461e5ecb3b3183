#pragma once

#include "resources/ir/OctaveBands.h"
#include "resources/ir/StereoResponse.h"

namespace corvalune::ir
{

// What the analysis finds in one chamber.
struct ChamberMeasurement
{
    BandValues rt60{};            // T30 per octave band, mean over the four paths
    BandValues rt60Spread{};      // largest relative deviation of a single path from that mean
    BandValues correlation{};     // left/right correlation of the tail per band, mean over both inputs
    BandValues levelDb{};         // energy per band relative to the whole response, mean over the four paths
    double earlyKurtosis = 0.0;   // of the first 60 ms after the first arrival: 3 for dense noise,
                                  // far more where discrete reflections stand out
    double earlyToDirectDb = 0.0; // energy of the 50 ms after the first arrival against the first arrival
    double pinkGainDb = 0.0;      // loudness at full wet against dry, uncorrelated stereo pink noise
    double monoPinkGainDb = 0.0;
    double peakDb = 0.0; // largest sample, dBFS
};

ChamberMeasurement measureChamber(const ChamberResponse& chamber, double sampleRate);

} // namespace corvalune::ir
