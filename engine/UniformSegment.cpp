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
    irSpectra.resize(partitionCount, blockLength);
    inputSpectra.resize(partitionCount, blockLength);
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
    newestIndex = 0;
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
    inputSpectra.clear();
    firstPartition.resize(0);
    spectrum.resize(0);
    for (auto& sum : prepared)
        sum.resize(0);
    fftWork.clear();
    overlap.clear();
    fft.init(0);
    newestIndex = 0;
    nextChunk = 0;
    groupSize = 1;
    groupPosition = 0;
}

void UniformSegment::finishBlock(const double* input, double* output)
{
    std::copy_n(input, blockLength, fftWork.data());
    std::fill(fftWork.data() + blockLength, fftWork.data() + fftLength, 0.0);
    fft.fft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    inputSpectra.store(newestIndex, spectrum.re.data(), spectrum.im.data());

    const SplitComplex& sum = prepared[groupPosition];
    AddProduct(spectrum.re.data(), spectrum.im.data(), sum.re.data(), sum.im.data(), firstPartition.re.data(),
               firstPartition.im.data(), spectrum.re.data(), spectrum.im.data(), spectrumLength);
    fft.ifft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    Sum(output, fftWork.data(), overlap.data(), blockLength);
    std::copy_n(fftWork.data() + blockLength, blockLength, overlap.data());

    // The oldest block has left the piece's reach; its slot takes the next block.
    newestIndex = newestIndex == 0 ? partitionCount - 1 : newestIndex - 1;
    groupPosition = (groupPosition + 1) % groupSize;
    nextChunk = partitionCount > 1 ? 0 : chunkCount;
}

bool UniformSegment::prepareSlice()
{
    if (preparationComplete())
        return false;
    const size_t begin = nextChunk;
    const size_t end = std::min<size_t>(begin + chunksPerSlice, chunkCount);
    // Partition p meets the block that began p blocks before the next one: ring slot newestIndex + p.
    const size_t newest = (newestIndex + 1) % partitionCount;
    ChunkedSpectra::sumOlderPartitions(irSpectra, inputSpectra, newest, groupSize, groupPosition,
                                       prepared.data(), begin, end);
    nextChunk = end;
    return !preparationComplete();
}

} // namespace fftfalter
