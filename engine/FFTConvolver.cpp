/*
 * Builds and runs the zero-latency partitioned convolver. Init trims the response, rounds the
 * block up to a power of two and transforms each partition once, into firstPartition and the
 * chunked irSpectra. Each process call transforms the partly filled input block again, adds its
 * product with partition 0 to the older partitions' sum prepared at the block's start, transforms
 * back and adds the saved overlap. A completed block's spectrum enters the input ring, its second
 * half becomes the next overlap, and the group position advances.
 */
#include "engine/FFTConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace fftfalter
{

size_t trimmedLength(const double* ir, size_t irLen)
{
    if (ir == nullptr)
        return 0;
    // Example: {1, 0.5, 1e-8, 0} with irLen 4 gives 2; an all-quiet response gives 0, which
    // initUntrimmed treats as empty.
    while (irLen > 0 && std::abs(ir[irLen - 1]) < responseTrimThreshold)
        --irLen;
    return irLen;
}

size_t nextPowerOfTwo(size_t n)
{
    size_t power = 1;
    // Example: n = 5 runs 1, 2, 4, 8 and returns 8; n = 0 or 1 returns 1. The guard throws before
    // a doubling could overflow.
    while (power < n)
    {
        // No block this long could be allocated anyway.
        if (power > std::numeric_limits<size_t>::max() / 4)
            throw std::bad_alloc();
        power <<= 1;
    }
    return power;
}

void storePartitionSpectra(const double* ir, size_t irLen, size_t block, audiofft::OouraFFT<double>& fft,
                           Buffer<double>& work, SplitComplex& spectrum, ChunkedSpectra& irSpectra,
                           SplitComplex& firstPartition)
{
    const size_t fftLength = 2 * block;
    // Example: irLen 10, block 4 gives p = 0, 1, 2, the last taking 2 samples; the count matches
    // partitionCount's rounding up.
    for (size_t p = 0; p * block < irLen; ++p)
    {
        const size_t offset = p * block;
        const size_t taken = std::min(block, irLen - offset);
        std::copy_n(ir + offset, taken, work.data());
        // Padding to 2 x block makes the transform's circular product equal the linear one that
        // overlap-add needs.
        std::fill(work.data() + taken, work.data() + fftLength, 0.0);
        fft.fft(work.data(), spectrum.re.data(), spectrum.im.data());
        if (p == 0)
            firstPartition.copyFrom(spectrum);
        else
            irSpectra.store(p - 1, spectrum.re.data(), spectrum.im.data());
    }
}

FFTFalter::~FFTFalter()
{
    reset();
}

bool FFTFalter::init(size_t blockSize, const double* ir, size_t irLen, double /*sampleRate*/)
{
    return initUntrimmed(blockSize, ir, trimmedLength(ir, irLen));
}

bool FFTFalter::initUntrimmed(size_t blockSize, const double* ir, size_t irLen)
{
    // Resetting first means an early return leaves an empty convolver, which process answers with
    // zeros.
    reset();
    if (blockSize == 0)
        return false;
    if (ir == nullptr || irLen == 0)
        return true;

    const size_t block = nextPowerOfTwo(blockSize);
    blockLength = block;
    fftLength = 2 * block;
    spectrumLength = block + 1;
    // Example: irLen 1000 and blockSize 300 give block 512, 2 partitions, and one spectrum in
    // irSpectra.
    partitionCount = (irLen + block - 1) / block;

    fft.init(fftLength);
    fftWork.resize(fftLength);
    inputSpectra = std::make_shared<InputSpectraRing>();
    inputSpectra->resize(partitionCount, block);
    irSpectra.resize(partitionCount - 1, block);
    firstPartition.resize(spectrumLength);
    currentSpectrum.resize(spectrumLength);
    storePartitionSpectra(ir, irLen, block, fft, fftWork, currentSpectrum, irSpectra, firstPartition);
    // The spectrum was scratch for the partitions; zeroed so no response spectrum is mistaken for
    // input.
    currentSpectrum.setZero();
    groupSize = ChunkedSpectra::groupSizeFor(partitionCount);
    for (size_t k = 0; k < groupSize; ++k)
        olderSums[k].resize(spectrumLength);
    groupPosition = 0;
    blockSum.resize(spectrumLength);
    overlap.resize(block);
    inputBlock.resize(block);
    blocksCompleted = 0;
    lostStep.store(false, std::memory_order_relaxed);
    inputFill = 0;
    return true;
}

void FFTFalter::process(const double* in, double* out, size_t len)
{
    juce::ScopedNoDenormals noDenormals;
    if (partitionCount == 0)
    {
        std::fill_n(out, len, 0.0);
        return;
    }

    size_t processed = 0;
    while (processed < len)
    {
        const size_t fill = inputFill;
        const size_t n = std::min<size_t>(blockLength - fill, len - processed);
        // The input is taken before anything is written to out, so both may be one array.
        std::copy_n(in + processed, n, inputBlock.data() + fill);

        // The whole block is transformed: samples past fill are still zero from the last setZero
        // or resize.
        std::copy_n(inputBlock.data(), blockLength, fftWork.data());
        std::fill(fftWork.data() + blockLength, fftWork.data() + fftLength, 0.0);
        fft.fft(fftWork.data(), currentSpectrum.re.data(), currentSpectrum.im.data());
        // The ring's newest slot is read only once its block is complete (by the sums for later
        // blocks, its own and a partner's), so a partial block is not stored.
        const bool completes = fill + n == blockLength;
        if (completes &&
            !inputSpectra->store(blocksCompleted, currentSpectrum.re.data(), currentSpectrum.im.data()))
            lostStep.store(true, std::memory_order_relaxed);

        // The older sums depend only on completed blocks, so they are computed once, at the
        // block's first sample.
        if (fill == 0)
            prepareOlderSum();
        const SplitComplex& olderSum = olderSums[groupPosition];
        AddProduct(blockSum.re.data(), blockSum.im.data(), olderSum.re.data(), olderSum.im.data(),
                   firstPartition.re.data(), firstPartition.im.data(), currentSpectrum.re.data(),
                   currentSpectrum.im.data(), spectrumLength);
        fft.ifft(fftWork.data(), blockSum.re.data(), blockSum.im.data());
        // Output positions fill ... fill + n of the current block, plus what the previous block
        // spilled into them.
        Sum(out + processed, fftWork.data() + fill, overlap.data() + fill, n);

        inputFill += n;
        if (completes)
        {
            inputBlock.setZero();
            inputFill = 0;
            // The second half of the completed block's inverse transform is its tail, which
            // overlaps the next block.
            std::copy_n(fftWork.data() + blockLength, blockLength, overlap.data());
            ++blocksCompleted;
            groupPosition = (groupPosition + 1) % groupSize;
        }
        processed += n;
    }
}

void FFTFalter::prepareOlderSum()
{
    // Partition i meets the block that began i blocks before the current one, which the ring keeps
    // i - 1 slots after the newest complete block's. The oldest of them must still be there.
    const auto newest = static_cast<int64_t>(blocksCompleted) - 1;
    if (!hasLostStep() && partitionCount > 1 &&
        !inputSpectra->holds(newest - static_cast<int64_t>(partitionCount) + 2))
        lostStep.store(true, std::memory_order_relaxed);
    // Only init and reset clear lostStep, so once set the older partitions stay left out.
    if (hasLostStep())
    {
        for (size_t k = 0; k < groupSize; ++k)
            olderSums[k].setZero();
        return;
    }
    ChunkedSpectra::sumOlderPartitions(irSpectra, inputSpectra->getSpectra(), inputSpectra->slotOf(newest),
                                       groupSize, groupPosition, olderSums.data(), 0,
                                       irSpectra.getChunkCount());
}

bool FFTFalter::shareInputSpectraWith(FFTFalter& partner, size_t largestLead)
{
    // Sharing is only allowed before either has consumed input, so both rings start empty and in
    // step.
    if (&partner == this || partitionCount == 0 || partner.partitionCount == 0 ||
        partner.blockLength != blockLength || blocksCompleted != 0 || inputFill != 0 ||
        partner.blocksCompleted != 0 || partner.inputFill != 0)
        return false;
    // The ring must hold the longer response's partitions.
    InputSpectraRing::shareBetween(inputSpectra, partner.inputSpectra,
                                   std::max(partitionCount, partner.partitionCount), blockLength,
                                   largestLead);
    return true;
}

void FFTFalter::reset()
{
    inputSpectra.reset();
    irSpectra.clear();
    firstPartition.resize(0);
    currentSpectrum.resize(0);
    blockLength = 0;
    fftLength = 0;
    partitionCount = 0;
    spectrumLength = 0;
    fftWork.clear();
    for (auto& sum : olderSums)
        sum.resize(0);
    groupSize = 1;
    groupPosition = 0;
    blockSum.resize(0);
    overlap.clear();
    inputBlock.clear();
    // Frees the transform's tables.
    fft.init(0);
    blocksCompleted = 0;
    lostStep.store(false, std::memory_order_relaxed);
    inputFill = 0;
}

} // namespace fftfalter
