#pragma once

#include "engine/FFTConvolver.h"

#include <cstddef>
#include <cstdint>

namespace fftfalter
{

// Zero-latency convolution with a long response in three pieces: the head IR[0, T) and the first
// tail piece IR[T, 2T) with short blocks H on the calling thread, and the tail IR[2T, end) with long
// blocks T as one step per tail block, whose result is due one tail block after it starts. Here the
// step runs at once on the calling thread; Falter runs it on a thread of its own.
class DoubleFFTFalter
{
public:
    DoubleFFTFalter() = default;
    virtual ~DoubleFFTFalter();
    DoubleFFTFalter(const DoubleFFTFalter&) = delete;
    DoubleFFTFalter& operator=(const DoubleFFTFalter&) = delete;

    // False only when a size is 0; sizes in either order. Waits for a step still running from earlier
    // use before it replaces anything. The response is copied.
    bool init(size_t headBlockSize, size_t tailBlockSize, const double* ir, size_t irLen, double sampleRate);

    // Any len; in and out may be the same array. Waits only for the previous tail step, at the end of
    // a tail block.
    void process(const double* in, double* out, size_t len);

    // Back to empty. Must not run while a step runs (init and the destructors see to that).
    void reset();

    // The tail step: the tail convolution of the last completed tail block of input. Virtual so that
    // tests can slow it down.
    virtual void doBackgroundProcessing();

    // Start the step / return once the step started last has finished. Here the step runs inside
    // begin and wait has nothing to wait for.
    virtual void beginBackgroundProcessing();
    virtual void waitForBackgroundProcessing();

    size_t getHeadBlockLength() const { return headBlockLength; }
    size_t getTailBlockLength() const { return tailBlockLength; }

private:
    void processTailStages(const double* in, double* out, size_t len);

    // The first tail piece reads the head's input spectra (see FFTFalter::shareInputSpectraOf).
    bool firstTailSharesHeadSpectra = false;
    uint64_t headBlockLength = 0;
    uint64_t tailBlockLength = 0;
    FFTFalter headPart;
    FFTFalter firstTailPart;
    Buffer<double> firstTailOutput;
    Buffer<double> firstTailReady;
    FFTFalter tailPart;
    Buffer<double> tailJobOutput;
    Buffer<double> tailReady;
    Buffer<double> tailInputBlock;
    uint64_t tailFill = 0;
    uint64_t readyPosition = 0;
    Buffer<double> tailJobInput;
};

} // namespace fftfalter
