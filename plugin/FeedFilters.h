#pragma once

#include "plugin/Biquad.h"

// The filters on the signal that feeds the convolvers: a fixed 90 Hz high-pass
// and a -2 dB dip at 150 Hz that keep the reverb from booming, then the
// user's pre-equaliser preset. Index 0 filters the left feed, 1 the right.
struct FeedFilters
{
    static constexpr int numPresets = 6;

    Biquad feedHighPass[2];
    Biquad feedPeak[2];
    Biquad preEqHighPass[2];
    Biquad preEqPeak[2];

    // Recomputes the coefficients for a rate and preset; histories are kept.
    void update(double sampleRate, int preset) noexcept;

    // Filters one feed in place through its chain for the given preset. A chain
    // whose state has become non-finite is reset, and the block's non-finite
    // samples are silenced.
    void process(int side, double* samples, int n, int preset) noexcept;
};
