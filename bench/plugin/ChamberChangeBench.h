#pragma once

#include <vector>

namespace pluginbench
{

struct ChangeCase
{
    double rate = 48000.0;
    float stretch = 1.0f;
    bool quick = false; // as while a control is dragged
    int chamber = 0;
};

// Seconds from setting a parameter to all four new convolvers installed, one
// entry per repetition. Every repetition uses a fresh processor, so that the
// first selection decodes the chamber's files (its loudness measure is the one
// the process made when it first decoded the chamber) and the re-selection finds
// it cached. dragStep is the quick rebuild a stretch drag causes on the cached
// chamber, measured only for quick cases.
struct ChangeTimes
{
    std::vector<double> firstSelection;
    std::vector<double> cachedSelection;
    std::vector<double> dragStep;
    bool allInstalled = true;
};

ChangeTimes measureChamberChange(const ChangeCase& c, int parkingChamber, int repetitions);

// Seconds for one quick drag step of stretch made after the processor has let go of its
// decoded chamber (no pass for the preparation's hold time), so that the step decodes the
// chamber again; one entry per repetition.
std::vector<double> measureDragStepAfterIdle(const ChangeCase& c, int repetitions);

} // namespace pluginbench
