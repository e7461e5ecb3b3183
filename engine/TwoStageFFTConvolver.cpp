/*
 * Runs a two-stage convolution: a head part handles the start of the response on the calling
 * thread, and pieces with larger power-of-two blocks handle later stretches. processPieces gathers
 * input into inputBlock and adds each piece's previous finished block from `ready`. At each
 * piece's block boundary it waits for that piece's job, swaps `ready` with `jobOutput`, hands over
 * the new input and bumps `handedOver`. doBackgroundProcessing finishes handed-over blocks first
 * and then spends spare time on preparation slices, counting up `finished`. workMutex keeps a
 * background pass from seeing a half-built or released state.
 */
#include "engine/TwoStageFFTConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace fftfalter
{

// The size is the larger of the rounded host block and the rounded ceil(length / 32). For example,
// a length of 48000 gives (48000 + 31) / 32 = 1500 for the second term.
size_t tailBlockFor(size_t tailBlockSize, size_t responseLength)
{
    // Beyond about 32 partitions in the last piece, its products cost more than a longer transform.
    return std::max(nextPowerOfTwo(std::max<size_t>(tailBlockSize, 1)),
                    nextPowerOfTwo((responseLength + 31) / 32));
}

PiecePlan piecePlanFor(size_t headBlockSize, size_t tailBlockSize, size_t responseLength)
{
    PiecePlan plan;
    // Taking the smaller size for the head and the larger for the tail keeps head <= tail even
    // when the arguments are swapped.
    plan.headBlock = nextPowerOfTwo(std::min(headBlockSize, tailBlockSize));
    const size_t tail = nextPowerOfTwo(std::max(headBlockSize, tailBlockSize));
    plan.pieceBlocks = pieceBlocksFor(plan.headBlock, tail, responseLength);
    return plan;
}

DoubleFFTFalter::~DoubleFFTFalter()
{
    // A threaded subclass has stopped its thread by now; work it left undone is simply dropped.
    release();
}

bool DoubleFFTFalter::init(size_t headBlockSize, size_t tailBlockSize, const double* ir, size_t irLen,
                           double /*sampleRate*/)
{
    // Zero block sizes still release the old state, through a call that fails its own checks, and
    // then report failure.
    if (headBlockSize == 0 || tailBlockSize == 0)
    {
        initWithPieceBlocks(0, {}, ir, 0);
        return false;
    }
    const PiecePlan plan = piecePlanFor(headBlockSize, tailBlockSize, trimmedLength(ir, irLen));
    return initWithPieceBlocks(plan.headBlock, plan.pieceBlocks, ir, irLen);
}

bool DoubleFFTFalter::initWithPieceBlocks(size_t headBlockSize, const std::vector<size_t>& pieceBlocks,
                                          const double* ir, size_t irLen)
{
    // The wait happens before taking workMutex, since a background pass holds that mutex for its
    // whole run.
    waitForAllBackgroundWork();
    // A pass of the background thread woken by a late hand-over may still start; it must see either
    // the old state or the new one, never a half-built one.
    const std::lock_guard<std::mutex> lock(workMutex);
    // The state is released before validation, so a rejected plan leaves no pieces and process
    // falls back to the reset head.
    release();
    const auto isPowerOfTwo = [](size_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (!isPowerOfTwo(headBlockSize) || pieceBlocks.empty() || pieceBlocks.size() > maxPieces ||
        pieceBlocks.front() < headBlockSize)
        return false;
    for (size_t k = 0; k < pieceBlocks.size(); ++k)
        if (!isPowerOfTwo(pieceBlocks[k]) || (k > 0 && pieceBlocks[k] <= pieceBlocks[k - 1]))
            return false;
    const size_t length = trimmedLength(ir, irLen);
    // An all-trimmed response is accepted, with everything released.
    if (length == 0)
        return true;

    headBlockLength = headBlockSize;
    tailBlockLength = pieceBlocks.back();
    const size_t levels = pieceBlocks.size();
    headPart.initUntrimmed(headBlockSize, ir, std::min(length, 2 * pieceBlocks[0]));
    for (size_t k = 0; k < levels; ++k)
    {
        const size_t start = 2 * pieceBlocks[k];
        // Pieces whose start lies past the trimmed end are not built. For example, blocks {256,
        // 1024, 4096} with length 3000 give pieces over [512, 2048) and [2048, 3000), and the
        // third is skipped.
        if (start >= length)
            break;
        const size_t end = k + 1 < levels ? std::min(length, 2 * pieceBlocks[k + 1]) : length;
        Piece& piece = pieces[pieceCount++];
        piece.blockLength = pieceBlocks[k];
        piece.segment.init(pieceBlocks[k], ir + start, end - start);
        // One buffer is mixed into the output while the background fills the other; they swap at
        // the piece's block boundary.
        piece.jobOutput.resize(pieceBlocks[k]);
        piece.ready.resize(pieceBlocks[k]);
    }
    if (pieceCount > 0)
        inputBlock.resize(pieces[pieceCount - 1].blockLength);
    return true;
}

void DoubleFFTFalter::process(const double* in, double* out, size_t len)
{
    if (pieceCount == 0)
    {
        headPart.process(in, out, len);
        return;
    }
    processPieces(in, out, len);
}

void DoubleFFTFalter::processPieces(const double* in, double* out, size_t len)
{
    const size_t smallest = pieces[0].blockLength;
    const size_t largest = pieces[pieceCount - 1].blockLength;
    size_t processed = 0;
    while (processed < len)
    {
        // A chunk never crosses a block boundary of any piece.
        const size_t n = std::min(smallest - (inputFill & (smallest - 1)), len - processed);
        // Keep the input before the head writes the output, which may be the same array.
        std::copy_n(in + processed, n, inputBlock.data() + inputFill);
        headPart.process(in + processed, out + processed, n);
        for (size_t k = 0; k < pieceCount; ++k)
        {
            Piece& piece = pieces[k];
            // Each piece's finished block is read back at inputFill's position within that piece's
            // block.
            Sum(out + processed, out + processed, piece.ready.data() + (inputFill & (piece.blockLength - 1)),
                n);
        }
        inputFill += n;

        bool handedOver = false;
        for (size_t k = 0; k < pieceCount; ++k)
        {
            Piece& piece = pieces[k];
            // With blocks 256 and 1024, only the first piece is due at fills of 256, 512 and 768;
            // both are due at 1024.
            if ((inputFill & (piece.blockLength - 1)) != 0)
                continue;
            // The previous job must be done before its output is swapped in and its input slot is
            // overwritten.
            waitForPiece(piece);
            piece.ready.swap(piece.jobOutput);
            // The piece's input is the last blockLength samples gathered. For example, a fill of
            // 1024 and a block of 256 copy [768, 1024).
            std::copy_n(inputBlock.data() + inputFill - piece.blockLength, piece.blockLength,
                        piece.segment.nextInput());
            // Only this thread writes handedOver; the release makes the copied input visible to
            // the background's acquire load.
            piece.handedOver.store(piece.handedOver.load(std::memory_order_relaxed) + 1,
                                   std::memory_order_release);
            handedOver = true;
        }
        // There is one wake-up per chunk, however many pieces were handed over.
        if (handedOver)
            beginBackgroundProcessing();
        // The largest block is a multiple of every smaller one, so wrapping here keeps all
        // boundaries aligned.
        if (inputFill == largest)
            inputFill = 0;
        processed += n;
    }
}

void DoubleFFTFalter::waitForPiece(const Piece& piece)
{
    const uint64_t expected = piece.handedOver.load(std::memory_order_relaxed);
    while (piece.finished.load(std::memory_order_acquire) != expected)
        waitForBackgroundProcessing();
}

bool DoubleFFTFalter::backgroundWorkDone() const
{
    for (size_t k = 0; k < pieceCount; ++k)
    {
        const Piece& piece = pieces[k];
        // A piece still preparing its next block counts as unfinished, so callers that free
        // buffers also wait for that.
        if (piece.finished.load(std::memory_order_acquire) !=
                piece.handedOver.load(std::memory_order_relaxed) ||
            piece.preparing.load(std::memory_order_acquire))
            return false;
    }
    return true;
}

void DoubleFFTFalter::waitForAllBackgroundWork()
{
    while (!backgroundWorkDone())
        waitForBackgroundProcessing();
}

void DoubleFFTFalter::reset()
{
    // Work still running reads the buffers that release frees.
    waitForAllBackgroundWork();
    const std::lock_guard<std::mutex> lock(workMutex);
    release();
}

bool DoubleFFTFalter::shareInputSpectraWith(DoubleFFTFalter& partner, size_t largestLead)
{
    if (&partner == this)
        return false;
    waitForAllBackgroundWork();
    partner.waitForAllBackgroundWork();
    const std::scoped_lock lock(workMutex, partner.workMutex);
    // Both convolvers must still be at block 0, since shared rings match blocks by number.
    const auto fresh = [](const DoubleFFTFalter& convolver)
    {
        // The head checks its own input; a piece has had nothing handed over.
        return convolver.inputFill == 0 &&
               (convolver.pieceCount == 0 || convolver.pieces[0].handedOver.load() == 0);
    };
    if (!fresh(*this) || !fresh(partner))
        return false;
    bool shared = headPart.shareInputSpectraWith(partner.headPart, largestLead);
    // Pieces are paired by index and share only when their block lengths match; the result is true
    // if any part ended up sharing.
    for (size_t k = 0; k < std::min(pieceCount, partner.pieceCount); ++k)
        if (pieces[k].blockLength == partner.pieces[k].blockLength)
            shared =
                pieces[k].segment.shareInputSpectraWith(partner.pieces[k].segment, largestLead) || shared;
    return shared;
}

bool DoubleFFTFalter::hasLostStep() const
{
    if (headPart.hasLostStep())
        return true;
    for (size_t k = 0; k < pieceCount; ++k)
        if (pieces[k].segment.hasLostStep())
            return true;
    return false;
}

size_t DoubleFFTFalter::countSharedInputSpectra(const DoubleFFTFalter& other) const
{
    const auto same = [](const InputSpectraRing* a, const InputSpectraRing* b)
    { return a != nullptr && a == b; };
    // Parts without a ring never count as shared.
    size_t count = same(headPart.getInputSpectra(), other.headPart.getInputSpectra()) ? 1 : 0;
    for (size_t k = 0; k < std::min(pieceCount, other.pieceCount); ++k)
        if (same(pieces[k].segment.getInputSpectra(), other.pieces[k].segment.getInputSpectra()))
            ++count;
    return count;
}

void DoubleFFTFalter::release()
{
    headBlockLength = 0;
    tailBlockLength = 0;
    headPart.reset();
    for (size_t k = 0; k < pieceCount; ++k)
    {
        Piece& piece = pieces[k];
        piece.segment.reset();
        piece.blockLength = 0;
        piece.jobOutput.clear();
        piece.ready.clear();
        // Counters restart at zero, so a new plan's hand-overs and finishes stay in step.
        piece.handedOver.store(0, std::memory_order_relaxed);
        piece.finished.store(0, std::memory_order_relaxed);
        piece.preparing.store(false, std::memory_order_relaxed);
    }
    pieceCount = 0;
    inputBlock.clear();
    inputFill = 0;
}

void DoubleFFTFalter::doBackgroundProcessing()
{
    const std::lock_guard<std::mutex> lock(workMutex);
    juce::ScopedNoDenormals noDenormals;
    for (;;)
    {
        Piece* urgent = nullptr;
        // Pieces are in increasing block size, so the first one behind is the piece whose block is
        // due soonest.
        for (size_t k = 0; k < pieceCount && urgent == nullptr; ++k)
            if (pieces[k].handedOver.load(std::memory_order_acquire) !=
                pieces[k].finished.load(std::memory_order_relaxed))
                urgent = &pieces[k];
        if (urgent != nullptr)
        {
            // Normally long done; the block's sum needs all of it.
            while (urgent->segment.prepareSlice())
            {
            }
            urgent->segment.finishBlock(urgent->jobOutput.data());
            // Whether the next block's preparation is still unfinished; backgroundWorkDone waits
            // on this flag.
            urgent->preparing.store(!urgent->segment.preparationComplete(), std::memory_order_relaxed);
            // The release after jobOutput is written pairs with waitForPiece's acquire.
            urgent->finished.fetch_add(1, std::memory_order_release);
            backgroundWorkProgressed();
            continue;
        }

        Piece* preparing = nullptr;
        // Only one preparation slice runs per iteration, so a newly handed-over block is picked up
        // between slices.
        for (size_t k = 0; k < pieceCount && preparing == nullptr; ++k)
            if (!pieces[k].segment.preparationComplete())
                preparing = &pieces[k];
        if (preparing == nullptr)
            return;
        // The flag is cleared once prepareSlice reports no more work for this piece.
        if (!preparing->segment.prepareSlice())
        {
            preparing->preparing.store(false, std::memory_order_release);
            backgroundWorkProgressed();
        }
    }
}

void DoubleFFTFalter::beginBackgroundProcessing()
{
    // The pass runs at once on the calling thread and returns only when no piece is behind and
    // none is preparing.
    doBackgroundProcessing();
}

// Nothing is left to wait for here, because each inline pass has already finished all handed-over
// work.
void DoubleFFTFalter::waitForBackgroundProcessing() {}

} // namespace fftfalter
