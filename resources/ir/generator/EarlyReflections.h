#pragma once

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/StereoResponse.h"

#include <cstdint>

namespace corvalune::ir
{

// Direct sound and discrete reflections of the left input's loudspeaker at both
// microphones, from mirror images of the loudspeaker in the walls, up to the end of the
// room's early window. The right input's answer is the same with the outputs swapped.
struct EarlyReflections
{
    StereoResponse response;  // already coloured by the walls, the tone and the chain
    double nearArrival = 0.0; // seconds until the direct sound reaches the left microphone
    double farArrival = 0.0;  // ... and the right microphone
};

EarlyReflections renderEarlyReflections(const ChamberDesign& design, const RoomGeometry& room, uint64_t seed);

} // namespace corvalune::ir
