/*
 * Moves the gain towards each block's requested value by at most maxStep per sample. advance works
 * out the gains at the start and end of the block and carries the end gain into the next block.
 * apply scales the channels along that line, and skips the multiply when the gain is steady at
 * exactly 1.
 */
#include "plugin/GainRamp.h"

#include <cmath>

GainRamp::Segment GainRamp::advance(float gain, int n) noexcept
{
    target = gain;
    Segment segment{current, current};
    const float distance = std::abs(current - gain);

    // A target closer than one step is taken at once, so the ramp never creeps towards it by
    // fractions of a step.
    if (distance < maxStep)
    {
        segment = {gain, gain};
    }
    else
    {
        // For example, with current 0, gain 1, maxStep 0.25 and n 2, this gives 4 steps, so the
        // block ends at 0.5.
        const auto stepsToTarget = static_cast<long long>(distance / maxStep);
        if (n <= stepsToTarget)
            segment.end = gain > current ? current + static_cast<float>(n) * maxStep
                                         : current - static_cast<float>(n) * maxStep;
        else
            segment.end = gain;
    }

    current = segment.end;
    return segment;
}

void GainRamp::apply(float gain, double* const* channels, int numChannels, int n) noexcept
{
    const Segment segment = advance(gain, n);
    if (channels == nullptr)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* samples = channels[ch];
        if (segment.start == segment.end)
        {
            // A steady gain of 0 writes zeros instead of multiplying, so non-finite input also
            // comes out silent.
            if (segment.start == 0.0f)
                for (int i = 0; i < n; ++i)
                    samples[i] = 0.0;
            else if (segment.start != 1.0f)
                for (int i = 0; i < n; ++i)
                    samples[i] *= segment.start;
        }
        else
        {
            const float span = segment.end - segment.start;
            // Sample n-1 stays one step short of end. The next block starts exactly at end, so
            // there is no jump between blocks.
            for (int i = 0; i < n; ++i)
                samples[i] *= segment.start + static_cast<float>(i) * span / static_cast<float>(n);
        }
    }
}
