#include "engine/UniformSegment.h"

#include "engine/FFTConvolver.h"
#include "engine/VectorKernels.h"

#include <algorithm>

namespace fftfalter
{
namespace
{
// About this many complex products per slice: long enough that the bookkeeping does not count,
// short enough that a more urgent block waits only a fraction of a millisecond.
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
    partitionsPerSlice = std::max<size_t>(1, productsPerSlice / spectrumLength);

    fft.init(fftLength);
    fftWork.resize(fftLength);
    spectrum.resize(spectrumLength);
    irSpectra.resize(partitionCount, blockLength);
    inputSpectra.resize(partitionCount, blockLength);
    firstPartition.resize(spectrumLength);
    storePartitionSpectra(ir, irLen, blockLength, fft, fftWork, spectrum, irSpectra, firstPartition);
    prepared.resize(spectrumLength);
    slice.resize(spectrumLength);
    overlap.resize(blockLength);
    newestIndex = 0;
    // Nothing older than the first block exists: its sum is zero and complete.
    nextPartition = partitionCount;
}

void UniformSegment::reset()
{
    blockLength = fftLength = spectrumLength = partitionCount = 0;
    partitionsPerSlice = 1;
    irSpectra.clear();
    inputSpectra.clear();
    firstPartition.resize(0);
    spectrum.resize(0);
    prepared.resize(0);
    slice.resize(0);
    fftWork.clear();
    overlap.clear();
    fft.init(0);
    newestIndex = 0;
    nextPartition = 0;
}

void UniformSegment::finishBlock(const double* input, double* output)
{
    std::copy_n(input, blockLength, fftWork.data());
    std::fill(fftWork.data() + blockLength, fftWork.data() + fftLength, 0.0);
    fft.fft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    inputSpectra.store(newestIndex, spectrum.re.data(), spectrum.im.data());

    AddProduct(spectrum.re.data(), spectrum.im.data(), prepared.re.data(), prepared.im.data(),
               firstPartition.re.data(), firstPartition.im.data(), spectrum.re.data(), spectrum.im.data(),
               spectrumLength);
    fft.ifft(fftWork.data(), spectrum.re.data(), spectrum.im.data());
    Sum(output, fftWork.data(), overlap.data(), blockLength);
    std::copy_n(fftWork.data() + blockLength, blockLength, overlap.data());

    // The oldest block has left the piece's reach; its slot takes the next block.
    newestIndex = newestIndex == 0 ? partitionCount - 1 : newestIndex - 1;
    nextPartition = 1;
    if (partitionCount == 1)
        nextPartition = partitionCount;
}

bool UniformSegment::prepareSlice()
{
    if (preparationComplete())
        return false;
    const size_t first = nextPartition;
    const size_t terms = std::min<size_t>(partitionsPerSlice, partitionCount - first);
    // Partition p meets the block that began p blocks before the next one: ring slot newestIndex + p.
    const size_t slot = (newestIndex + first) % partitionCount;
    if (first == 1)
    {
        ChunkedSpectra::sumOfProducts(irSpectra, first, inputSpectra, slot, terms, prepared.re.data(),
                                      prepared.im.data());
    }
    else
    {
        ChunkedSpectra::sumOfProducts(irSpectra, first, inputSpectra, slot, terms, slice.re.data(),
                                      slice.im.data());
        Sum(prepared.re.data(), prepared.re.data(), slice.re.data(), spectrumLength);
        Sum(prepared.im.data(), prepared.im.data(), slice.im.data(), spectrumLength);
    }
    nextPartition = first + terms;
    return !preparationComplete();
}

} // namespace fftfalter
