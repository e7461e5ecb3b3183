#include "engine/ChunkedSpectra.h"

#include "engine/VectorKernels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fftfalter
{

void ChunkedSpectra::resize(size_t newCount, size_t newBins)
{
    count = newCount;
    bins = newBins;
    chunks = (newBins + chunkBins - 1) / chunkBins;
    values.resize(chunks * count * 2 * chunkBins);
    nyquist.resize(count);
}

void ChunkedSpectra::clear()
{
    count = bins = chunks = 0;
    values.clear();
    nyquist.clear();
}

void ChunkedSpectra::store(size_t index, const double* re, const double* im)
{
    const size_t whole = bins / chunkBins;
    // The chunks lie a whole ring of spectra apart, for a long ring a page or more, which the
    // hardware does not prefetch across: the lines a few chunks ahead are asked for while this one
    // is copied.
    constexpr size_t prefetchAhead = 8;
    for (size_t c = 0; c < whole; ++c)
    {
        if (c + prefetchAhead < whole)
        {
            const double* ahead = chunkStart(c + prefetchAhead, index);
            __builtin_prefetch(ahead, 1, 3);
            __builtin_prefetch(ahead + chunkBins, 1, 3);
        }
        // A copy of a constant size, so that it is done in place rather than by a library call.
        double* chunk = chunkStart(c, index);
        std::memcpy(chunk, re + c * chunkBins, chunkBins * sizeof(double));
        std::memcpy(chunk + chunkBins, im + c * chunkBins, chunkBins * sizeof(double));
    }
    if (whole < chunks)
    {
        // Short spectra (fewer than eight bins) leave the rest of their one chunk at zero.
        double* chunk = chunkStart(whole, index);
        const size_t n = bins - whole * chunkBins;
        std::copy_n(re + whole * chunkBins, n, chunk);
        std::copy_n(im + whole * chunkBins, n, chunk + chunkBins);
    }
    nyquist[index] = re[bins];
}

void ChunkedSpectra::sumOfProducts(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b,
                                   size_t bFirst, size_t terms, double* re, double* im)
{
    sumOfProducts(a, aFirst, b, bFirst, terms, re, im, 0, a.chunks, false);
}

void ChunkedSpectra::sumOfProducts(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b,
                                   size_t bFirst, size_t terms, double* re, double* im, size_t chunkBegin,
                                   size_t chunkEnd, bool accumulate)
{
    chunkEnd = std::min(chunkEnd, a.chunks);
    if (chunkBegin >= chunkEnd)
        return;
    const size_t firstRun = std::min(terms, b.count - bFirst);
    const size_t secondRun = terms - firstRun;
    const size_t aStride = a.count * 2 * chunkBins;
    const size_t bStride = b.count * 2 * chunkBins;
    const size_t bins = a.bins;
    const double nyquistBefore = re[bins];
    SumOfChunkedProducts(re + chunkBegin * chunkBins, im + chunkBegin * chunkBins,
                         a.values.data() + chunkBegin * aStride + aFirst * 2 * chunkBins, aStride,
                         b.values.data() + chunkBegin * bStride + bFirst * 2 * chunkBins,
                         b.values.data() + chunkBegin * bStride, bStride, firstRun, secondRun,
                         chunkEnd - chunkBegin, accumulate);
    // A short spectrum's one chunk covers the Nyquist bin too; its value is restored and summed here.
    re[bins] = nyquistBefore;
    if (chunkEnd < a.chunks)
        return;
    double nyquistSum = accumulate ? nyquistBefore : 0.0;
    for (size_t j = 0; j < terms; ++j)
        nyquistSum += a.nyquist[aFirst + j] * b.nyquist[(bFirst + j) % b.count];
    re[bins] = nyquistSum;
    im[bins] = 0.0;
}

void ChunkedSpectra::sumOfProductGroups(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b,
                                        size_t bFirst, size_t terms, double* const* re, double* const* im,
                                        size_t chunkBegin, size_t chunkEnd)
{
    constexpr size_t sums = chunkedProductGroupSize;
    chunkEnd = std::min(chunkEnd, a.chunks);
    if (chunkBegin >= chunkEnd)
        return;
    const size_t firstRun = std::min(terms, b.count - bFirst);
    const size_t secondRun = terms - firstRun;
    const size_t available = a.count - aFirst;
    const size_t aStride = a.count * 2 * chunkBins;
    const size_t bStride = b.count * 2 * chunkBins;
    std::array<double*, sums> chunkRe, chunkIm;
    for (size_t k = 0; k < sums; ++k)
    {
        chunkRe[k] = re[k] + chunkBegin * chunkBins;
        chunkIm[k] = im[k] + chunkBegin * chunkBins;
    }
    SumOfChunkedProductGroups(
        chunkRe.data(), chunkIm.data(), a.values.data() + chunkBegin * aStride + aFirst * 2 * chunkBins,
        aStride, available, b.values.data() + chunkBegin * bStride + bFirst * 2 * chunkBins,
        b.values.data() + chunkBegin * bStride, bStride, firstRun, secondRun, chunkEnd - chunkBegin);
    if (chunkEnd < a.chunks)
        return;
    const size_t bins = a.bins;
    double nyquistSums[sums] = {};
    for (size_t j = 0; j < terms; ++j)
    {
        const double input = b.nyquist[(bFirst + j) % b.count];
        for (size_t k = 0; k < sums && j + k < available; ++k)
            nyquistSums[k] += a.nyquist[aFirst + j + k] * input;
    }
    // Written after the chunks, whose last one may reach past the Nyquist bin of a short spectrum.
    for (size_t k = 0; k < sums; ++k)
    {
        re[k][bins] = nyquistSums[k];
        im[k][bins] = 0.0;
    }
}

size_t ChunkedSpectra::groupSizeFor(size_t partitionCount)
{
    return partitionCount > chunkedProductGroupSize ? chunkedProductGroupSize : 1;
}

void ChunkedSpectra::sumOlderPartitions(const ChunkedSpectra& ir, const ChunkedSpectra& ring, size_t newest,
                                        size_t groupSize, size_t groupPosition, SplitComplex* sums,
                                        size_t chunkBegin, size_t chunkEnd)
{
    const size_t older = ir.size();
    if (groupSize == 1)
    {
        sumOfProducts(ir, 0, ring, newest, older, sums[0].re.data(), sums[0].im.data(), chunkBegin, chunkEnd,
                      false);
    }
    else if (groupPosition == 0)
    {
        // The whole group's sums; in the sum for its block k, partition p + k meets that same block.
        std::array<double*, chunkedProductGroupSize> re, im;
        for (size_t k = 0; k < groupSize; ++k)
        {
            re[k] = sums[k].re.data();
            im[k] = sums[k].im.data();
        }
        sumOfProductGroups(ir, 0, ring, newest, older, re.data(), im.data(), chunkBegin, chunkEnd);
    }
    else
    {
        // The products the group's pass could not have: the first partitions with the group's
        // blocks so far.
        SplitComplex& sum = sums[groupPosition];
        sumOfProducts(ir, 0, ring, newest, std::min(groupPosition, older), sum.re.data(), sum.im.data(),
                      chunkBegin, chunkEnd, true);
    }
}

} // namespace fftfalter
