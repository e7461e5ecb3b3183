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

namespace
{
// Up to this many values the accumulators of eight values stay in registers while every pair is
// visited; all pairs' spectra of such short transforms sit in the second-level cache. Longer
// spectra are summed one pair at a time in blocks that keep the accumulator in the first level.
constexpr size_t registerSumLimit = 2048;
constexpr size_t streamingBlock = 1024;

SIMD_INLINE void multiplyAdd(V4& re, V4& im, const V4& ar, const V4& ai, const V4& br, const V4& bi)
{
    re += ar * br - ai * bi;
    im += ar * bi + ai * br;
}
} // namespace

SIMD_CLONES void SumOfProducts(double* __restrict re, double* __restrict im, const double* const* aRe,
                               const double* const* aIm, const double* const* bRe, const double* const* bIm,
                               size_t count, size_t len)
{
    const size_t padded = (len + 3) / 4 * 4;
    if (padded <= registerSumLimit)
    {
        size_t k = 0;
        for (; k + 8 <= padded; k += 8)
        {
            V4 r0{}, r1{}, i0{}, i1{};
            for (size_t p = 0; p < count; ++p)
            {
                const double *ar = aRe[p] + k, *ai = aIm[p] + k, *br = bRe[p] + k, *bi = bIm[p] + k;
                multiplyAdd(r0, i0, load(ar), load(ai), load(br), load(bi));
                multiplyAdd(r1, i1, load(ar + 4), load(ai + 4), load(br + 4), load(bi + 4));
            }
            store(re + k, r0);
            store(re + k + 4, r1);
            store(im + k, i0);
            store(im + k + 4, i1);
        }
        if (k < padded)
        {
            V4 r0{}, i0{};
            for (size_t p = 0; p < count; ++p)
                multiplyAdd(r0, i0, load(aRe[p] + k), load(aIm[p] + k), load(bRe[p] + k), load(bIm[p] + k));
            store(re + k, r0);
            store(im + k, i0);
        }
        return;
    }
    for (size_t start = 0; start < padded; start += streamingBlock)
    {
        const size_t end = std::min(padded, start + streamingBlock);
        for (size_t k = start; k < end; k += 4)
        {
            store(re + k, V4{});
            store(im + k, V4{});
        }
        for (size_t p = 0; p < count; ++p)
        {
            const double *ar = aRe[p], *ai = aIm[p], *br = bRe[p], *bi = bIm[p];
            for (size_t k = start; k < end; k += 4)
            {
                V4 r = load(re + k), i = load(im + k);
                multiplyAdd(r, i, load(ar + k), load(ai + k), load(br + k), load(bi + k));
                store(re + k, r);
                store(im + k, i);
            }
        }
    }
}

SIMD_CLONES void AddProduct(double* re, double* im, const double* baseRe, const double* baseIm,
                            const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                            size_t len)
{
    for (size_t k = 0; k < len; k += 4)
    {
        V4 r = load(baseRe + k), i = load(baseIm + k);
        multiplyAdd(r, i, load(aRe + k), load(aIm + k), load(bRe + k), load(bIm + k));
        store(re + k, r);
        store(im + k, i);
    }
}

} // namespace fftfalter
