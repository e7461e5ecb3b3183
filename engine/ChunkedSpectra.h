#pragma once

#include "engine/Buffer.h"

#include <cstddef>

namespace fftfalter
{

// A set of spectra of one length, laid out for summing products over many of them: the bins below
// Nyquist are cut into chunks of eight, chunk c of every spectrum lies together (spectrum after
// spectrum, each as eight real then eight imaginary parts), and the real Nyquist values have an
// array of their own. A sum over spectra then reads both operands strictly in order.
class ChunkedSpectra
{
public:
    static constexpr size_t chunkBins = 8;

    // `count` spectra of bins + 1 values (bins = n/2 of an FFT of length n), all zero.
    void resize(size_t count, size_t bins);
    void clear();

    // Stores spectrum `index` from separate real and imaginary arrays of bins + 1 values.
    void store(size_t index, const double* re, const double* im);

    size_t size() const { return count; }
    size_t getChunkCount() const { return chunks; }

    // re + i im (bins + 1 values) = sum over j < terms of a[aFirst + j] * b[(bFirst + j) mod b.size()].
    static void sumOfProducts(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b, size_t bFirst,
                              size_t terms, double* re, double* im);

    // The same sum for the bins of chunks [chunkBegin, chunkEnd) only (the Nyquist bin with the last
    // chunk), added to the values already in re and im with accumulate.
    static void sumOfProducts(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b, size_t bFirst,
                              size_t terms, double* re, double* im, size_t chunkBegin, size_t chunkEnd,
                              bool accumulate);

    // chunkedProductGroupSize sums in one pass over the operands, for the bins of chunks
    // [chunkBegin, chunkEnd) only (the Nyquist bin with the last chunk): for each k, re[k] + i im[k]
    // = sum over j < terms of a[aFirst + j + k] * b[(bFirst + j) mod b.size()], leaving out the terms
    // past a's last spectrum. Each chunk reads a's and b's values for it in one sequential run, so
    // a range of chunks streams through memory in order.
    static void sumOfProductGroups(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b,
                                   size_t bFirst, size_t terms, double* const* re, double* const* im,
                                   size_t chunkBegin, size_t chunkEnd);

    // The blocks per group for a convolver of this many partitions: the full group, or 1 for a few
    // partitions, which would spend more on the products added later than the group saves.
    static size_t groupSizeFor(size_t partitionCount);

    // One step of the sums over the older blocks that a uniformly partitioned convolver prepares
    // for a group of `groupSize` blocks (1, or chunkedProductGroupSize), for the bins of chunks
    // [chunkBegin, chunkEnd): partition p (p >= 1, spectrum p - 1 of `ir`, which holds partitions
    // 1 ... P-1) meets the input block that began p blocks before the block it is summed for, the block just
    // completed lying in ring slot `newest`. At groupPosition 0, sums[k] receives everything known for the
    // group's block k; at a later position, the products that pass could not have (the first partitions with
    // the group's blocks since) are added to sums[groupPosition].
    static void sumOlderPartitions(const ChunkedSpectra& ir, const ChunkedSpectra& ring, size_t newest,
                                   size_t groupSize, size_t groupPosition, SplitComplex* sums,
                                   size_t chunkBegin, size_t chunkEnd);

private:
    double* chunkStart(size_t chunk, size_t index)
    {
        return values.data() + (chunk * count + index) * 2 * chunkBins;
    }

    size_t count = 0;
    size_t bins = 0;
    size_t chunks = 0;
    Buffer<double> values;
    Buffer<double> nyquist;
};

} // namespace fftfalter
