#include "engine/ChunkedSpectra.h"

#include "engine/VectorKernels.h"

#include <algorithm>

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
    for (size_t c = 0; c < chunks; ++c)
    {
        double* chunk = chunkStart(c, index);
        // Short spectra (fewer than eight bins) leave the rest of their one chunk at zero.
        const size_t n = std::min(chunkBins, bins - c * chunkBins);
        std::copy_n(re + c * chunkBins, n, chunk);
        std::copy_n(im + c * chunkBins, n, chunk + chunkBins);
    }
    nyquist[index] = re[bins];
}

void ChunkedSpectra::sumOfProducts(const ChunkedSpectra& a, size_t aFirst, const ChunkedSpectra& b,
                                   size_t bFirst, size_t terms, double* re, double* im)
{
    const size_t bins = a.bins;
    // b's run up to its end, then from its start.
    const size_t firstRun = std::min(terms, b.count - bFirst);
    const size_t secondRun = terms - firstRun;
    SumOfChunkedProducts(re, im, a.values.data() + aFirst * 2 * chunkBins, a.count * 2 * chunkBins,
                         b.values.data() + bFirst * 2 * chunkBins, b.values.data(), b.count * 2 * chunkBins,
                         firstRun, secondRun, a.chunks);
    double nyquistSum = 0.0;
    for (size_t j = 0; j < firstRun; ++j)
        nyquistSum += a.nyquist[aFirst + j] * b.nyquist[bFirst + j];
    for (size_t j = 0; j < secondRun; ++j)
        nyquistSum += a.nyquist[aFirst + firstRun + j] * b.nyquist[j];
    // Written after the chunks, whose last one may reach past the Nyquist bin of a short spectrum.
    re[bins] = nyquistSum;
    im[bins] = 0.0;
}

} // namespace fftfalter
