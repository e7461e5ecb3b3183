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

// Kernels of the partitioned convolver over spectra held in Buffers: they work in groups of four
// values and so read and write up to len rounded up to four, inside the Buffers' zero padding.

// re + i im = sum over p < count of (aRe[p] + i aIm[p]) * (bRe[p] + i bIm[p]), element-wise; zero
// for count 0. The products are added in the order of p.
void SumOfProducts(double* re, double* im, const double* const* aRe, const double* const* aIm,
                   const double* const* bRe, const double* const* bIm, size_t count, size_t len);

// re + i im = (baseRe + i baseIm) + (aRe + i aIm) * (bRe + i bIm), element-wise.
void AddProduct(double* re, double* im, const double* baseRe, const double* baseIm, const double* aRe,
                const double* aIm, const double* bRe, const double* bIm, size_t len);

} // namespace fftfalter
