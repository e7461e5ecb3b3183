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

// Zero-latency, uniformly partitioned FFT convolution (overlap-add) of a sample stream with one
// impulse response. Every call transforms the current, partly received block again, so each output
// sample leaves in the call that brought its input sample.
class FFTFalter
{
public:
    FFTFalter() = default;
    virtual ~FFTFalter();
    FFTFalter(const FFTFalter&) = delete;
    FFTFalter& operator=(const FFTFalter&) = delete;

    // Blocks are blockSize rounded up to a power of two. False only for blockSize 0; a silent or empty
    // response leaves the convolver empty (it outputs zeros). The response is copied.
    bool init(size_t blockSize, const double* ir, size_t irLen, double sampleRate);

    // The same for a piece of a longer response: its near-silent end is kept, since more of the
    // response follows it.
    bool initUntrimmed(size_t blockSize, const double* ir, size_t irLen);

    // Any len, including 0; in and out may be the same array. Allocates nothing.
    void process(const double* in, double* out, size_t len);

    void reset();

    // For two convolvers of one input on the same thread (both initialised, neither fed yet, the
    // same block length): one copy of the input's spectra, which the first to complete a block
    // stores. Neither may then run more than largestLead samples ahead of the other. False (and
    // nothing changes) when they do not match.
    bool shareInputSpectraWith(FFTFalter& partner, size_t largestLead);

    // Whether a block found the shared spectra overwritten by a partner that ran too far ahead (its
    // older blocks are then left out of the output).
    bool hasLostStep() const { return lostStep.load(std::memory_order_relaxed); }
    const InputSpectraRing* getInputSpectra() const { return inputSpectra.get(); }

    size_t getBlockLength() const { return blockLength; }
    size_t getPartitionCount() const { return partitionCount; }

private:
    // At the start of a block: the current block's sum over the older blocks.
    void prepareOlderSum();

    uint64_t blockLength = 0;
    uint64_t fftLength = 0;
    uint64_t partitionCount = 0;
    uint64_t spectrumLength = 0;
    // Spectra of at least the P most recent input blocks, perhaps shared with a partner; the
    // current block's is stored once complete.
    std::shared_ptr<InputSpectraRing> inputSpectra;
    // Entry i: spectrum of response partition i + 1 (samples (i + 1)B ... (i + 2)B - 1, zero-padded
    // to 2B).
    ChunkedSpectra irSpectra;
    // Partition 0's spectrum, as plain arrays for the per-call product.
    SplitComplex firstPartition;
    // The current block's spectrum as the transform writes it.
    SplitComplex currentSpectrum;
    Buffer<double> fftWork;
    audiofft::OouraFFT<double> fft;
    // Partitions 1 ... P-1 times their input blocks, for the blocks of the current group: the
    // current block's at groupPosition, the later ones' without the products still to come. As in
    // a background piece, one pass every few blocks reads each spectrum once for the whole group.
    std::array<SplitComplex, chunkedProductGroupSize> olderSums;
    uint64_t groupSize = 1;
    uint64_t groupPosition = 0;
    SplitComplex blockSum;
    // Second half of the last inverse transform of the previous, completed block.
    Buffer<double> overlap;
    // Blocks completed so far: the current block's number.
    uint64_t blocksCompleted = 0;
    std::atomic<bool> lostStep{false};
    Buffer<double> inputBlock;
    uint64_t inputFill = 0;
};

// Trailing samples quieter than this (0.000001 in single precision) are dropped from a response.
inline constexpr double responseTrimThreshold = 9.999999974752427e-7;

// The length of the response without its trailing near-silent samples.
size_t trimmedLength(const double* ir, size_t irLen);

// The smallest power of two not below n (n >= 1).
size_t nextPowerOfTwo(size_t n);

// Cuts a response into partitions of `block` samples and stores the spectrum of each, zero-padded
// to 2 x block: partition 0's in firstPartition (it meets only the current block, as plain arrays),
// partition p's (p >= 1) at index p - 1 of irSpectra (already sized for them). fft (length
// 2 x block), work (2 x block samples) and spectrum are scratch.
void storePartitionSpectra(const double* ir, size_t irLen, size_t block, audiofft::OouraFFT<double>& fft,
                           Buffer<double>& work, SplitComplex& spectrum, ChunkedSpectra& irSpectra,
                           SplitComplex& firstPartition);

} // namespace fftfalter
