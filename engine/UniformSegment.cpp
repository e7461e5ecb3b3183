#include "engine/UniformSegment.h"

#include "engine/FFTConvolver.h"
#include "engine/VectorKernels.h"

#include <algorithm>

namespace fftfalter
{
namespace
{
// About this many bins times partitions per slice (each meeting the sums of a whole group): long
// enough that the bookkeeping does not count, short enough that a more urgent block waits only a
// fraction of a millisecond.
constexpr size_t productsPerSlice = 1 << 16;
} // namespace

void UniformSegment::init(size_t newBlockLength, const double* ir, size_t irLen)
{
    reset();
    if (newBlockLength == 0 || ir == nullptr || irLen == 0)
        return;
    blockLength = newBlockLength;
    fftLength = 2 * blockLength;
    spectrumLength = blockLength + 1;
    partitionCount = (irLen + blockLength - 1) / blockLength;

    fft.init(fftLength);
    fftWork.resize(fftLength);
    spectrum.resize(spectrumLength);
    // Partition 0 meets only the block just completed, in finishBlock: it is kept apart, as plain
    // arrays, and the chunked spectra hold partitions 1 ... P-1.
    irSpectra.resize(partitionCount - 1, blockLength);
    inputSpectra = std::make_shared<InputSpectraRing>();
    inputSpectra->resize(partitionCount, blockLength);
    firstPartition.resize(spectrumLength);
    storePartitionSpectra(ir, irLen, blockLength, fft, fftWork, spectrum, irSpectra, firstPartition);
    chunkCount = irSpectra.getChunkCount();
    // A slice takes all the older partitions for a range of bins, so that it reads the spectra in
    // one sequential run.
    chunksPerSlice = std::max<size_t>(
        1, productsPerSlice / (ChunkedSpectra::chunkBins * std::max<size_t>(1, partitionCount - 1)));
    groupSize = ChunkedSpectra::groupSizeFor(partitionCount);
    for (size_t k = 0; k < groupSize; ++k)
        prepared[k].resize(spectrumLength);
    overlap.resize(blockLength);
    blocksFinished = 0;
    lostStep.store(false, std::memory_order_relaxed);
    // Nothing older than the first block exists: its sum is zero and complete, and the pass after
    // it prepares the first group.
    nextChunk = chunkCount;
    groupPosition = groupSize - 1;
}

void UniformSegment::reset()
{
    blockLength = fftLength = spectrumLength = partitionCount = 0;
    chunkCount = 0;
    chunksPerSlice = 1;
    irSpectra.clear();
    inputSpectra.reset();
    firstPartition.resize(0);
    spectrum.resize(0);
    for (auto& sum : prepared)
        sum.resize(0);
    fftWork.clear();
    overlap.clear();
    fft.init(0);
    blocksFinished = 0;
    lostStep.store(false, std::memory_order_relaxed);
    nextChunk = 0;
    groupSize = 1;
    groupPosition = 0;
}

void UniformSegment::finishBlock(double* output)
{
    std::fill(fftWork.data() + blockLength, fftWork.data() + fftLength, 0.0);
    fft.fft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    if (!inputSpectra->store(blocksFinished, spectrum.re.data(), spectrum.im.data()))
        lostStep.store(true, std::memory_order_relaxed);

    SplitComplex& sum = prepared[groupPosition];
    if (hasLostStep())
        sum.setZero();
    AddProduct(spectrum.re.data(), spectrum.im.data(), sum.re.data(), sum.im.data(), firstPartition.re.data(),
               firstPartition.im.data(), spectrum.re.data(), spectrum.im.data(), spectrumLength);
    fft.ifft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    Sum(output, fftWork.data(), overlap.data(), blockLength);
    std::copy_n(fftWork.data() + blockLength, blockLength, overlap.data());

    ++blocksFinished;
    groupPosition = (groupPosition + 1) % groupSize;
    nextChunk = partitionCount > 1 && !hasLostStep() ? 0 : chunkCount;
}

bool UniformSegment::prepareSlice()
{
    if (preparationComplete())
        return false;
    const size_t begin = nextChunk;
    const size_t end = std::min<size_t>(begin + chunksPerSlice, chunkCount);
    // Partition p meets the block that began p blocks before the next one, which the ring keeps p
    // slots after the newest block's. A partner may still be copying the newest block; the oldest
    // one read must not have been replaced, before the products or while they ran.
    const uint64_t newestBlock = blocksFinished - 1;
    const auto oldestBlock = static_cast<int64_t>(blocksFinished) - static_cast<int64_t>(partitionCount) + 1;
    const bool intact = begin > 0 || inputSpectra->waitUntilStored(newestBlock);
    if (intact && inputSpectra->holds(oldestBlock))
    {
        ChunkedSpectra::sumOlderPartitions(irSpectra, inputSpectra->getSpectra(),
                                           inputSpectra->slotOf(static_cast<int64_t>(newestBlock)), groupSize,
                                           groupPosition, prepared.data(), begin, end);
        if (inputSpectra->holds(oldestBlock))
        {
            nextChunk = end;
            return !preparationComplete();
        }
    }
    lostStep.store(true, std::memory_order_relaxed);
    nextChunk = chunkCount;
    return false;
}

bool UniformSegment::shareInputSpectraWith(UniformSegment& partner, size_t largestLead)
{
    if (&partner == this || empty() || partner.empty() || partner.blockLength != blockLength ||
        blocksFinished != 0 || partner.blocksFinished != 0)
        return false;
    InputSpectraRing::shareBetween(inputSpectra, partner.inputSpectra,
                                   std::max(partitionCount, partner.partitionCount), blockLength,
                                   largestLead);
    return true;
}

} // namespace fftfalter
