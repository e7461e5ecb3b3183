#pragma once

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/StereoResponse.h"

#include <array>
#include <cstdint>

namespace corvalune::ir
{

// Where the tail of one input starts at each output and how fast it grows in.
struct TailTiming
{
    std::array<double, 2> onset; // seconds, left and right output
    double fadeIn;               // seconds from the onset until the tail is at full strength
};

// The diffuse tail of one input at both outputs: Gaussian noise with the chamber's tone,
// made to decay with a reverberation time that varies smoothly with frequency (DecayProfile).
// The outputs share a common part at low frequencies in the proportion a diffuse field gives
// two microphones micSpacing apart, and are independent elsewhere. level is the amplitude at
// the onset (before the fade-in).
StereoResponse synthesiseDiffuseTail(const ChamberDesign& design, const TailTiming& timing, double level,
                                     uint64_t seed);

// Fade-in of the tail (and, complementary, fade-out of the discrete reflections) at a
// time after the onset: sin and cos of a quarter turn, so that their powers add to 1.
double getTailFadeIn(double secondsAfterOnset, double fadeIn);
double getEarlyFadeOut(double secondsAfterOnset, double fadeIn);

// Crossover width between the octave bands in which the decay is measured, in octaves.
constexpr double tailBandTransition = 1.0 / 6.0;

} // namespace corvalune::ir
