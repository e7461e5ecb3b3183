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

} // namespace fftfalter
