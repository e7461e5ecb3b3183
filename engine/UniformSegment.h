#pragma once

#include "engine/AudioFFT.h"
#include "engine/Buffer.h"
#include "engine/ChunkedSpectra.h"
#include "engine/InputSpectraRing.h"
#include "engine/VectorKernels.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fftfalter
{

// One piece of a response, uniformly partitioned into blocks of N samples, convolved one complete
// input block at a time (overlap-add). The work per block is split in two so that a thread serving
// several pieces can answer the urgent part quickly: finishBlock transforms the new block and
// returns its output at once from a sum over the older blocks, which prepareSlice has added up
// beforehand, a bounded slice at a time.
//
// The sums are prepared for a group of blocks at once, after the last block of the group before:
// a long piece's spectra do not fit in any cache, and one pass that multiplies each response
// spectrum with several input spectra reads a fraction of the memory of separate passes. The
// products that a later sum of the group cannot have yet (its first partitions with the blocks in
// between) are added as those blocks arrive.
class UniformSegment
{
public:
    UniformSegment() = default;
    UniformSegment(const UniformSegment&) = delete;
    UniformSegment& operator=(const UniformSegment&) = delete;

    // blockLength a power of two; the piece is taken as it is (no trimming). An empty piece leaves
    // the segment empty.
    void init(size_t blockLength, const double* ir, size_t irLen);
    void reset();

    bool empty() const { return partitionCount == 0; }
    size_t getBlockLength() const { return blockLength; }

    // Where the next input block (N samples) goes before finishBlock: the transform's own array,
    // free from the end of one finishBlock to the start of the next.
    double* nextInput() { return fftWork.data(); }

    // The output block (N samples) for the input block just completed, placed at nextInput().
    // Every slice of the previous preparation must have run.
    void finishBlock(double* output);

    // Adds one more slice of the older blocks' products for the next block; false once the
    // preparation is complete. The slices have fixed bounds, so the result never depends on when
    // they run.
    bool prepareSlice();
    bool preparationComplete() const { return nextChunk >= chunkCount; }

    // Lets this segment and `partner` (same block length, both just initialised, no block finished
    // yet) keep one ring of input spectra, for a partner fed the same input. Neither may then run
    // more than `largestLead` samples ahead of the other, counted between the calls that hand
    // their blocks over. False (and nothing changes) when they do not match.
    bool shareInputSpectraWith(UniformSegment& partner, size_t largestLead);

    // Whether a block found its input spectra overwritten by a partner that ran too far ahead (its
    // older blocks are then left out of the output).
    bool hasLostStep() const { return lostStep.load(std::memory_order_relaxed); }
    const InputSpectraRing* getInputSpectra() const { return inputSpectra.get(); }

private:
    uint64_t blockLength = 0;
    uint64_t fftLength = 0;
    uint64_t spectrumLength = 0;
    uint64_t partitionCount = 0;
    uint64_t chunkCount = 0;
    uint64_t chunksPerSlice = 1;
    // Spectra of partitions 1 ... P-1; partition 0's is firstPartition.
    ChunkedSpectra irSpectra;
    // The most recent input spectra, at least P of them; perhaps shared with a partner.
    std::shared_ptr<InputSpectraRing> inputSpectra;
    // Blocks finished so far: the next block's number.
    uint64_t blocksFinished = 0;
    std::atomic<bool> lostStep{false};
    SplitComplex firstPartition;
    SplitComplex spectrum;
    static constexpr size_t maxGroupSize = chunkedProductGroupSize;
    // Blocks per group: the full group, or 1 for a piece of a few partitions, which would spend more
    // on the products added later than the group saves.
    uint64_t groupSize = 1;
    // Sums over partitions 1 ... P-1 for the blocks of the current group: the next block's at
    // groupPosition, the later ones' without the products still to come.
    std::array<SplitComplex, maxGroupSize> prepared;
    Buffer<double> fftWork;
    Buffer<double> overlap;
    audiofft::OouraFFT<double> fft;
    // The first chunk of bins the next slice sums; chunkCount when the preparation is complete.
    uint64_t nextChunk = 0;
    // The next block's place in its group; the pass for the next group follows the group's last.
    uint64_t groupPosition = 0;
};

} // namespace fftfalter
