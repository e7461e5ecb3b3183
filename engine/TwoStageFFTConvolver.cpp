#include "engine/TwoStageFFTConvolver.h"

#include <algorithm>

namespace fftfalter
{

DoubleFFTFalter::~DoubleFFTFalter()
{
    reset();
}

bool DoubleFFTFalter::init(size_t headBlockSize, size_t tailBlockSize, const double* ir, size_t irLen,
                           double sampleRate)
{
    // A step from earlier use may still read the tail buffers that reset frees.
    waitForBackgroundProcessing();
    reset();
    if (headBlockSize == 0 || tailBlockSize == 0)
        return false;
    const size_t length = trimmedLength(ir, irLen);
    if (length == 0)
        return true;

    const size_t head = nextPowerOfTwo(std::min(headBlockSize, tailBlockSize));
    const size_t tail = nextPowerOfTwo(std::max(headBlockSize, tailBlockSize));
    headBlockLength = head;
    tailBlockLength = tail;

    headPart.init(head, ir, std::min(length, tail), sampleRate);
    if (length > tail)
    {
        firstTailPart.init(head, ir + tail, std::min(length - tail, tail), sampleRate);
        // Both parts see the same input blocks; one set of their spectra is enough.
        firstTailSharesHeadSpectra = firstTailPart.shareInputSpectraOf(headPart);
        firstTailOutput.resize(tail);
        firstTailReady.resize(tail);
    }
    if (length > 2 * tail)
    {
        tailPart.init(tail, ir + 2 * tail, length - 2 * tail, sampleRate);
        tailJobOutput.resize(tail);
        tailReady.resize(tail);
        tailJobInput.resize(tail);
    }
    if (!firstTailReady.empty() || !tailReady.empty())
        tailInputBlock.resize(tail);
    tailFill = 0;
    readyPosition = 0;
    return true;
}

void DoubleFFTFalter::process(const double* in, double* out, size_t len)
{
    if (tailInputBlock.empty())
    {
        headPart.process(in, out, len);
        return;
    }
    processTailStages(in, out, len);
}

void DoubleFFTFalter::processTailStages(const double* in, double* out, size_t len)
{
    const size_t head = headBlockLength, tail = tailBlockLength;
    size_t processed = 0;
    while (processed < len)
    {
        // A chunk never crosses a head block boundary, so the first tail piece can run per head block.
        const size_t n = std::min(head - tailFill % head, len - processed);
        // Keep the input before the head writes the output, which may be the same array.
        std::copy_n(in + processed, n, tailInputBlock.data() + tailFill);
        headPart.process(in + processed, out + processed, n);

        if (!firstTailReady.empty())
            Sum(out + processed, out + processed, firstTailReady.data() + readyPosition, n);
        if (!tailReady.empty())
            Sum(out + processed, out + processed, tailReady.data() + readyPosition, n);
        readyPosition += n;
        tailFill += n;

        if (!firstTailReady.empty() && tailFill % head == 0)
        {
            const size_t start = tailFill - head;
            if (firstTailSharesHeadSpectra)
                firstTailPart.processBlockFromSource(firstTailOutput.data() + start);
            else
                firstTailPart.process(tailInputBlock.data() + start, firstTailOutput.data() + start, head);
            if (tailFill == tail)
                firstTailReady.swap(firstTailOutput);
        }
        if (!tailReady.empty() && tailFill == tail)
        {
            waitForBackgroundProcessing();
            tailReady.swap(tailJobOutput);
            tailJobInput.copyFrom(tailInputBlock);
            beginBackgroundProcessing();
        }
        if (tailFill == tail)
        {
            tailFill = 0;
            readyPosition = 0;
        }
        processed += n;
    }
}

void DoubleFFTFalter::reset()
{
    firstTailSharesHeadSpectra = false;
    headBlockLength = 0;
    tailBlockLength = 0;
    headPart.reset();
    firstTailPart.reset();
    tailPart.reset();
    firstTailOutput.clear();
    firstTailReady.clear();
    tailJobOutput.clear();
    tailReady.clear();
    tailInputBlock.clear();
    tailJobInput.clear();
    tailFill = 0;
    readyPosition = 0;
}

void DoubleFFTFalter::doBackgroundProcessing()
{
    tailPart.process(tailJobInput.data(), tailJobOutput.data(), tailJobOutput.size());
}

void DoubleFFTFalter::beginBackgroundProcessing()
{
    doBackgroundProcessing();
}

void DoubleFFTFalter::waitForBackgroundProcessing() {}

} // namespace fftfalter
