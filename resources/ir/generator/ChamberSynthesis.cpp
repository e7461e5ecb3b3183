#include "resources/ir/generator/ChamberSynthesis.h"

#include "preparation/FeedPowerResponse.h"
#include "resources/ir/Loudness.h"
#include "resources/ir/analysis/ChamberMeasurement.h"
#include "resources/ir/generator/DiffuseTail.h"
#include "resources/ir/generator/EarlyReflections.h"
#include "resources/ir/generator/GaussianNoise.h"
#include "resources/ir/generator/TailModulation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvalune::ir
{

namespace
{

constexpr double pi = 3.14159265358979323846;

enum SeedPurpose : uint64_t
{
    earlySeed = 1,
    leftInputTailSeed = 2,
    rightInputTailSeed = 3
};

std::vector<double*> getOutputs(ChamberResponse& chamber)
{
    return {chamber.leftInput.left.data(), chamber.leftInput.right.data(), chamber.rightInput.left.data(),
            chamber.rightInput.right.data()};
}

// Adds the early part, fading it out as the tail takes over.
void addEarly(std::vector<double>& output, const std::vector<double>& early, double arrival, double window)
{
    const size_t count = std::min(output.size(), early.size());
    for (size_t n = 0; n < count; ++n)
        output[n] += early[n] * getEarlyFadeOut(double(n) / designSampleRate - arrival, window);
}

void modulate(StereoResponse& tail, const ChamberDesign& design, double phaseOffset)
{
    // Slightly different rates per output keep the four paths from swinging in step.
    tail.left = applySwingingDelay(tail.left, designSampleRate, design.modulationDepth, design.modulationRate,
                                   phaseOffset);
    tail.right = applySwingingDelay(tail.right, designSampleRate, design.modulationDepth,
                                    design.modulationRate * 1.13, phaseOffset + 0.5 * pi);
}

ChamberResponse synthesiseUnscaled(const ChamberDesign& design, int chamberIndex)
{
    ChamberResponse chamber;

    if (design.room)
    {
        const RoomGeometry& room = *design.room;
        const EarlyReflections early =
            renderEarlyReflections(design, room, makeSeed(chamberIndex, earlySeed));
        const double volume = room.width * room.length * room.height;
        // Energy arriving per second in a diffuse field (4 pi c / V) relative to a direct
        // sound of amplitude 1 / r: the level at which the image sources leave off.
        const double level = std::sqrt(4.0 * pi * speedOfSound / (volume * designSampleRate));

        const TailTiming leftTiming{{early.nearArrival, early.farArrival}, room.earlyWindow};
        const TailTiming rightTiming{{early.farArrival, early.nearArrival}, room.earlyWindow};
        chamber.leftInput =
            synthesiseDiffuseTail(design, leftTiming, level, makeSeed(chamberIndex, leftInputTailSeed));
        chamber.rightInput =
            synthesiseDiffuseTail(design, rightTiming, level, makeSeed(chamberIndex, rightInputTailSeed));

        if (design.modulationDepth > 0.0)
        {
            modulate(chamber.leftInput, design, 0.0);
            modulate(chamber.rightInput, design, 0.25 * pi);
        }

        // The right input is the mirror image of the left: its near microphone is the right one.
        const auto& near = early.response.left;
        const auto& far = early.response.right;
        addEarly(chamber.leftInput.left, near, early.nearArrival, room.earlyWindow);
        addEarly(chamber.leftInput.right, far, early.farArrival, room.earlyWindow);
        addEarly(chamber.rightInput.left, far, early.farArrival, room.earlyWindow);
        addEarly(chamber.rightInput.right, near, early.nearArrival, room.earlyWindow);
    }
    else
    {
        const PlateOnset& plate = *design.plate;
        const TailTiming leftTiming{{plate.nearPickup, plate.farPickup}, plate.buildUp};
        const TailTiming rightTiming{{plate.farPickup, plate.nearPickup}, plate.buildUp};
        chamber.leftInput =
            synthesiseDiffuseTail(design, leftTiming, 1.0, makeSeed(chamberIndex, leftInputTailSeed));
        chamber.rightInput =
            synthesiseDiffuseTail(design, rightTiming, 1.0, makeSeed(chamberIndex, rightInputTailSeed));
    }
    return chamber;
}

// The decay is designed per octave, but a particular noise (few modes in the low octaves of a
// short room) and the early reflections move a measured octave away from it by a few per
// cent. Measured as the analysis measures it, an octave that misses its design by more than
// decayTolerance gets a design value corrected by the ratio, and the chamber is made again
// from the same noise.
std::optional<ChamberDesign> correctDecay(const ChamberDesign& design, const ChamberResponse& chamber)
{
    constexpr double decayTolerance = 0.02;
    const ChamberMeasurement measured = measureChamber(chamber, designSampleRate);
    ChamberDesign corrected = design;
    bool changed = false;
    for (size_t b = 0; b < design.rt60.size(); ++b)
    {
        const double ratio = design.rt60[b] / measured.rt60[b];
        if (measured.rt60[b] > 0.0 && std::abs(ratio - 1.0) > decayTolerance)
        {
            corrected.rt60[b] *= ratio;
            changed = true;
        }
    }
    return changed ? std::optional<ChamberDesign>(corrected) : std::nullopt;
}

} // namespace

ChamberResponse synthesiseChamber(const ChamberDesign& design, int chamberIndex, SynthesisSummary& summary)
{
    ChamberResponse chamber = synthesiseUnscaled(design, chamberIndex);
    if (const auto corrected = correctDecay(design, chamber))
        chamber = synthesiseUnscaled(*corrected, chamberIndex);
    const size_t frames = size_t(design.frames);

    // As loud as the dry signal at full wet, judged as a listener does (K-weighted) and heard
    // through the filters that feed the convolvers.
    static const auto feedPower = getFeedPowerResponse(48000.0);
    summary.levelScale = 1.0 / std::sqrt(getChamberLoudnessGain(chamber, designSampleRate, feedPower));

    size_t lastAudible = 0;
    for (double* output : getOutputs(chamber))
        for (size_t n = 0; n < frames; ++n)
        {
            output[n] *= summary.levelScale;
            if (std::abs(output[n]) >= silenceThreshold)
                lastAudible = n;
        }
    summary.naturalEndSeconds = double(lastAudible + 1) / designSampleRate;

    // Whatever the decay left above the threshold near the end goes smoothly to zero.
    const size_t fadeLength = size_t(closingFadeFraction * double(frames));
    summary.peak = 0.0;
    for (double* output : getOutputs(chamber))
    {
        for (size_t i = 0; i < fadeLength; ++i)
        {
            const double remaining = double(fadeLength - 1 - i) / double(fadeLength);
            output[frames - fadeLength + i] *= 0.5 - 0.5 * std::cos(pi * remaining);
        }
        for (size_t n = 0; n < frames; ++n)
            summary.peak = std::max(summary.peak, std::abs(output[n]));
    }
    return chamber;
}

} // namespace corvalune::ir
