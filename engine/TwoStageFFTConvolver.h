#pragma once

#include "engine/FFTConvolver.h"
#include "engine/PartitionPlan.h"
#include "engine/UniformSegment.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace fftfalter
{

// The tail block to give a convolver for a response of this length: the one asked for, or longer
// for a long response.
size_t tailBlockFor(size_t tailBlockSize, size_t responseLength);

// The head block and the pieces' blocks that init chooses for a response of this (trimmed) length.
struct PiecePlan
{
    size_t headBlock = 0;
    std::vector<size_t> pieceBlocks;
};
PiecePlan piecePlanFor(size_t headBlockSize, size_t tailBlockSize, size_t responseLength);

// Zero-latency convolution with a long response, partitioned non-uniformly: the head IR[0, 2N1) in
// blocks of H on the calling thread, then pieces with growing blocks N1 < N2 < ... <= T (powers of
// two, see pieceBlocksFor), the piece with blocks N covering IR[2N, 2N') for the next size N' (the
// last one to the end). A piece's block of output is due one block after its input block
// completes, so each is computed away from the calling thread: handed over at the end of its block,
// collected at the end of the next. Here that work runs at once on the calling thread; Falter runs
// it on a thread of its own.
class DoubleFFTFalter
{
public:
    DoubleFFTFalter() = default;
    virtual ~DoubleFFTFalter();
    DoubleFFTFalter(const DoubleFFTFalter&) = delete;
    DoubleFFTFalter& operator=(const DoubleFFTFalter&) = delete;

    // False only when a size is 0; sizes in either order. Waits for background work still running
    // from earlier use before it replaces anything. The response is copied.
    bool init(size_t headBlockSize, size_t tailBlockSize, const double* ir, size_t irLen, double sampleRate);

    // The same with the pieces' block sizes given: each a power of two, growing, the first at
    // least the head block. False when they are not.
    bool initWithPieceBlocks(size_t headBlockSize, const std::vector<size_t>& pieceBlocks, const double* ir,
                             size_t irLen);

    // Any len; in and out may be the same array. Waits only for a piece's block handed over one of its
    // blocks ago, at the end of that piece's block.
    void process(const double* in, double* out, size_t len);

    // Back to empty, after any background work has finished.
    void reset();

    // For two convolvers of one input (both initialised, neither fed yet): the pieces they have in
    // common (the same block lengths, as two responses given the same plan have) keep one copy of
    // the input's spectra instead of one each. Both must then be fed the same input, at the same
    // times: neither more than largestLead samples ahead of the other between calls. True when
    // they share anything.
    bool shareInputSpectraWith(DoubleFFTFalter& partner, size_t largestLead);

    // Whether a piece found the spectra it shares overwritten by a partner that ran too far ahead.
    bool hasLostStep() const;
    // How many of the head and the pieces keep their input spectra together with `other`'s.
    size_t countSharedInputSpectra(const DoubleFFTFalter& other) const;

    // Runs the background work handed over so far, the most urgent first: the pieces' completed
    // blocks, smallest pieces first, then the preparations for their next blocks, in slices. Virtual
    // so that tests can slow it down.
    virtual void doBackgroundProcessing();

    // Starts the background work after a hand-over / returns once some background work has made
    // progress. Here the work runs inside begin and wait has nothing to wait for.
    virtual void beginBackgroundProcessing();
    virtual void waitForBackgroundProcessing();

    size_t getHeadBlockLength() const { return headBlockLength; }
    size_t getTailBlockLength() const { return tailBlockLength; }

protected:
    // Called by the background work after each piece of it; a threaded subclass wakes waiters here.
    virtual void backgroundWorkProgressed() {}

private:
    struct Piece
    {
        UniformSegment segment;
        uint64_t blockLength = 0;
        Buffer<double> jobOutput;
        // The output for the current block of this piece.
        Buffer<double> ready;
        // Blocks handed over (written by the calling thread) and finished (by the background work).
        std::atomic<uint64_t> handedOver{0};
        std::atomic<uint64_t> finished{0};
        // Whether the preparation for the next block is still running.
        std::atomic<bool> preparing{false};
    };
    static constexpr size_t maxPieces = maxPieceCount;

    void processPieces(const double* in, double* out, size_t len);
    void waitForPiece(const Piece& piece);
    bool backgroundWorkDone() const;
    void waitForAllBackgroundWork();
    void release();

    uint64_t headBlockLength = 0;
    uint64_t tailBlockLength = 0;
    FFTFalter headPart;
    std::array<Piece, maxPieces> pieces;
    size_t pieceCount = 0;
    // Held by the background work while it runs and by init and reset while they rebuild; never by
    // the calling thread's process.
    std::mutex workMutex;
    // The input since the start of the largest piece's current block.
    Buffer<double> inputBlock;
    uint64_t inputFill = 0;
};

} // namespace fftfalter
