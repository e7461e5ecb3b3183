#pragma once

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/StereoResponse.h"

namespace corvalune::ir
{

struct SynthesisSummary
{
    double levelScale = 0.0;        // applied to be as loud as dry at full wet
    double peak = 0.0;              // largest magnitude in the four responses
    double naturalEndSeconds = 0.0; // where the unfaded decay last reaches -120 dBFS
};

// Highest sample magnitude the end of a response may keep; the import trims below it.
constexpr double silenceThreshold = 1.0e-6;

// Fraction of the file over which the response is finally faded to exact silence.
constexpr double closingFadeFraction = 0.03;

// The chamber's four responses at 96 kHz, scaled so that at full wet the chamber is as
// loud as the dry signal: the same K-weighted loudness for pink noise, fed through the
// plug-in's feed filters.
ChamberResponse synthesiseChamber(const ChamberDesign& design, int chamberIndex, SynthesisSummary& summary);

} // namespace corvalune::ir
