#pragma once

#include <cstddef>
#include <vector>

// The pre-delay, as a delay line on the feeds ahead of the convolvers: a change
// of pre-delay rebuilds no convolver, and a long pre-delay costs no convolution
// work. A change cross-fades from the old delay to the new one over a short
// time, so a moving pre-delay neither clicks nor drops out. A steady delay is an
// exact copy of the feed, so the wet output equals the convolution with the
// response preceded by that many zeros.
class PreDelayLine
{
public:
    // Allocates for delays up to maxDelay samples and blocks up to maxBlock
    // samples, and empties the line. Not on the audio thread.
    void prepare(size_t maxDelay, int maxBlock, size_t crossfadeLength);

    // Delays one or two feeds in place. The first block after prepare takes
    // the requested delay at once; later changes cross-fade, one at a time.
    void process(double* const* feeds, int numFeeds, int n, size_t requestedDelay) noexcept;

    // The delay the line is at or fading towards.
    size_t getDelay() const noexcept { return fadingTo; }
    size_t getMaxDelay() const noexcept { return maxDelaySamples; }

private:
    struct Taps
    {
        size_t from;     // the delay sounding, fading out while a fade runs
        size_t to;       // the delay fading in; equal to from when no fade runs
        size_t progress; // samples into the running fade
    };

    Taps run(std::vector<double>& ring, double* feed, int n, Taps taps) const noexcept;

    std::vector<double> rings[2];
    size_t mask = 0;
    size_t writeIndex = 0;
    size_t maxDelaySamples = 0;
    size_t fadeLength = 1;
    size_t fadingFrom = 0;
    size_t fadingTo = 0;
    size_t fadeProgress = 0;
    bool delayKnown = false;
};
