#pragma once

#include "plugin/Biquad.h"
#include "plugin/TripleBuffer.h"

// The filters on the signal that feeds the convolvers: a fixed 90 Hz high-pass
// and a -2 dB dip at 150 Hz that keep the reverb from booming, then the
// user's pre-equaliser preset. Index 0 filters the left feed, 1 the right.
//
// The host's threads design new coefficients; the audio thread picks up the
// newest design at its next block without waiting, and never filters with a
// half-written one.
struct FeedFilters
{
    static constexpr int numPresets = 6;

    // One complete set of coefficients. Stages the preset does not use are
    // pass-through.
    struct Design
    {
        Biquad feedHighPass, feedPeak, preEqHighPass, preEqPeak;
        int preset = 0;
        bool valid = false;
    };

    static Design design(double sampleRate, int preset) noexcept;

    // Any thread but the audio thread: hands a new design to the audio thread.
    // Before the host names a rate there is nothing meaningful to compute, and
    // the filters stay as they are.
    void update(double sampleRate, int preset);

    // The audio thread: takes up the newest design (histories are kept, so a
    // running filter changes its response without a click), then filters one
    // feed in place through its chain. A chain whose state has become
    // non-finite is reset, and the block's non-finite samples are silenced.
    void process(int side, double* samples, int n) noexcept;

    // The running filters, touched by the audio thread only.
    Biquad feedHighPass[2];
    Biquad feedPeak[2];
    Biquad preEqHighPass[2];
    Biquad preEqPeak[2];
    int activePreset = 0;

private:
    void takeUp(int side, const Design& design) noexcept;

    TripleBuffer<Design> designs;
};
