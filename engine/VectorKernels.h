#pragma once

#include "engine/Buffer.h"

#include <cstddef>

namespace fftfalter
{

// result[i] = a[i] + b[i]; result may be the very array a or b (not a partial overlap).
void Sum(double* result, const double* a, const double* b, size_t len);

// (re + i im)[i] += (aRe + i aIm)[i] * (bRe + i bIm)[i]; the accumulators must not overlap the operands.
void ComplexMultiplyAccumulate(double* re, double* im, const double* aRe, const double* aIm,
                               const double* bRe, const double* bIm, size_t len);

// The same over the values all three vectors hold (result.size when the sizes agree).
void ComplexMultiplyAccumulate(SplitComplex& result, const SplitComplex& a, const SplitComplex& b);

// There is one portable implementation of the kernels and no separate SSE path.
bool SSEEnabled();

// Kernels of the partitioned convolver. They work in groups of four values and so read and write
// up to len rounded up to four: the arrays must be Buffers, whose zero padding allows it.

// The partition sum over spectra in chunks of eight bins (see ChunkedSpectra): for each of `chunks`
// chunks, re/im[8c ... 8c + 7] = sum over j < firstRun + secondRun of a_j * b_j, where a_j's chunk
// c (eight real, then eight imaginary parts) lies at a + c * aChunkStride + 16 j, and b_j's at
// bFirstRun + c * bChunkStride + 16 j for j < firstRun, then at bSecondRun + c * bChunkStride +
// 16 (j - firstRun). The products are added in the order of j, to the values already in re/im when
// accumulate is set.
void SumOfChunkedProducts(double* re, double* im, const double* a, size_t aChunkStride,
                          const double* bFirstRun, const double* bSecondRun, size_t bChunkStride,
                          size_t firstRun, size_t secondRun, size_t chunks, bool accumulate = false);

// How many sums SumOfChunkedProductGroups forms in one pass.
inline constexpr size_t chunkedProductGroupSize = 4;

// That many such sums in one pass, with the same b_j (terms = firstRun + secondRun): for k below
// the group size, re[k] + i im[k] = sum over j < terms of a_(j+k) * b_j, leaving out the terms
// whose a index j + k reaches aAvailable. Each a_j and b_j is read from memory once for all the
// sums, which divides the memory traffic of a long sum by the group size.
void SumOfChunkedProductGroups(double* const* re, double* const* im, const double* a, size_t aChunkStride,
                               size_t aAvailable, const double* bFirstRun, const double* bSecondRun,
                               size_t bChunkStride, size_t firstRun, size_t secondRun, size_t chunks);

// re + i im = (baseRe + i baseIm) + (aRe + i aIm) * (bRe + i bIm), element-wise, in whole vectors of
// eight: every array must reach len rounded up to a multiple of eight (as a Buffer's padding does).
void AddProduct(double* re, double* im, const double* baseRe, const double* baseIm, const double* aRe,
                const double* aIm, const double* bRe, const double* bIm, size_t len);

} // namespace fftfalter
