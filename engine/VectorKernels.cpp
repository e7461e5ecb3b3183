#include "engine/VectorKernels.h"

#include "engine/SimdVector.h"

#include <algorithm>

namespace fftfalter
{
using simd::load;
using simd::store;
using simd::V4;

SIMD_CLONES void Sum(double* result, const double* a, const double* b, size_t len)
{
    // Each step loads before it stores, so result may be a or b itself.
    size_t i = 0;
    for (; i + 4 <= len; i += 4)
        store(result + i, load(a + i) + load(b + i));
    for (; i < len; ++i)
        result[i] = a[i] + b[i];
}

SIMD_CLONES void ComplexMultiplyAccumulate(double* __restrict re, double* __restrict im, const double* aRe,
                                           const double* aIm, const double* bRe, const double* bIm,
                                           size_t len)
{
    size_t i = 0;
    for (; i + 4 <= len; i += 4)
    {
        const V4 ar = load(aRe + i), ai = load(aIm + i), br = load(bRe + i), bi = load(bIm + i);
        store(re + i, load(re + i) + (ar * br - ai * bi));
        store(im + i, load(im + i) + (ar * bi + ai * br));
    }
    for (; i < len; ++i)
    {
        re[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        im[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

void ComplexMultiplyAccumulate(SplitComplex& result, const SplitComplex& a, const SplitComplex& b)
{
    const size_t len = std::min({result.size, a.size, b.size});
    ComplexMultiplyAccumulate(result.re.data(), result.im.data(), a.re.data(), a.im.data(), b.re.data(),
                              b.im.data(), len);
}

bool SSEEnabled()
{
    return false;
}

} // namespace fftfalter
