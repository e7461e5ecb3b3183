/*
 * Element-wise arithmetic on double arrays and split complex spectra, using four- or eight-wide
 * vectors from SimdVector. Sum and ComplexMultiplyAccumulate serve general use and finish with a
 * scalar tail. SumOfChunkedProducts and SumOfChunkedProductGroups form partition sums over spectra
 * stored in chunks of eight bins: eight real parts, then eight imaginary parts, per spectrum.
 * AddProduct adds one product to a base sum, as finishBlock does with the first partition.
 */
#include "engine/VectorKernels.h"

#include "engine/SimdVector.h"

#include <algorithm>

namespace fftfalter
{
using simd::lanes;
using simd::load;
using simd::loadAs;
using simd::store;
using simd::V4;
using simd::V8;

SIMD_CLONES void Sum(double* result, const double* a, const double* b, size_t len)
{
    // Each step loads before it stores, so result may be a or b itself.
    size_t i = 0;
    // Whole groups of four go through vectors, and the scalar loop takes the remaining zero to
    // three values, so len need not be a multiple of four.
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
        // The complex product (ar + i ai)(br + i bi) = ar br - ai bi + i (ar bi + ai br) is added
        // to what re and im already hold.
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
    // With sizes 4, 6 and 5, only the first four bins are multiplied, so no operand is read past
    // its own size.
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
template <typename V>
SIMD_INLINE void multiplyAdd(V& re, V& im, const V& ar, const V& ai, const V& br, const V& bi)
{
    re += ar * br - ai * bi;
    im += ar * bi + ai * br;
}

// Eight bins of one chunk, accumulated in registers over a run of consecutive spectra: one eight-double
// vector each for the real and imaginary parts (on AVX-512 one register, elsewhere two or four).
struct ChunkSum
{
    // These start at zero, so a sum that does not load earlier values begins from nothing.
    V8 r{}, i{};

    SIMD_INLINE void add(const double* a, const double* b, size_t terms)
    {
        // Spectrum j's chunk lies 16 doubles after spectrum j-1's, with eight real parts at a and
        // eight imaginary parts at a + 8.
        for (size_t j = 0; j < terms; ++j, a += 16, b += 16)
            multiplyAdd(r, i, loadAs<V8>(a), loadAs<V8>(a + 8), loadAs<V8>(b), loadAs<V8>(b + 8));
    }

    SIMD_INLINE void loadFrom(const double* re, const double* im)
    {
        r = loadAs<V8>(re);
        i = loadAs<V8>(im);
    }

    SIMD_INLINE void storeTo(double* re, double* im) const
    {
        store(re, r);
        store(im, i);
    }
};

// One chunk of a spectrum in registers.
struct Chunk
{
    V8 r, i;

    SIMD_INLINE explicit Chunk(const double* p) : r(loadAs<V8>(p)), i(loadAs<V8>(p + 8)) {}
};

SIMD_INLINE void multiplyAdd(ChunkSum& sum, const Chunk& a, const Chunk& b)
{
    multiplyAdd(sum.r, sum.i, a.r, a.i, b.r, b.i);
}
} // namespace

SIMD_CLONES void SumOfChunkedProducts(double* re, double* im, const double* a, size_t aChunkStride,
                                      const double* bFirstRun, const double* bSecondRun, size_t bChunkStride,
                                      size_t firstRun, size_t secondRun, size_t chunks, bool accumulate)
{
    for (size_t c = 0; c < chunks; ++c)
    {
        const double* ac = a + c * aChunkStride;
        ChunkSum sum;
        if (accumulate)
            sum.loadFrom(re + 8 * c, im + 8 * c);
        sum.add(ac, bFirstRun + c * bChunkStride, firstRun);
        // Here a continues from index firstRun while b restarts at bSecondRun, so b may come from
        // two separate ranges.
        sum.add(ac + 16 * firstRun, bSecondRun + c * bChunkStride, secondRun);
        sum.storeTo(re + 8 * c, im + 8 * c);
    }
}

SIMD_CLONES void SumOfChunkedProductGroups(double* const* re, double* const* im, const double* a,
                                           size_t aChunkStride, size_t aAvailable, const double* bFirstRun,
                                           const double* bSecondRun, size_t bChunkStride, size_t firstRun,
                                           size_t secondRun, size_t chunks)
{
    constexpr size_t sums = chunkedProductGroupSize;
    const size_t terms = firstRun + secondRun;
    for (size_t c = 0; c < chunks; ++c)
    {
        const double* ac = a + c * aChunkStride;
        ChunkSum sum[sums];
        const auto run = [&](const double* b, size_t begin, size_t end) SIMD_LAMBDA
        {
            for (size_t j = begin; j < end; ++j, b += 16)
            {
                // b_j meets a_j ... a_(j+3): every operand comes from memory once for all four sums,
                // the later a's are still in the first-level cache when their turn comes.
                const Chunk input(b);
                const double* aj = ac + 16 * j;
                if (j + sums <= aAvailable)
                {
                    for (size_t k = 0; k < sums; ++k)
                        multiplyAdd(sum[k], Chunk(aj + 16 * k), input);
                }
                else
                {
                    // Near the end of a, only the sums whose a index stays below aAvailable take
                    // the term. With aAvailable 5 and j 2, sums 0 to 2 get a_2 to a_4, and sum 3
                    // gets nothing.
                    for (size_t k = 0; j + k < aAvailable && k < sums; ++k)
                        multiplyAdd(sum[k], Chunk(aj + 16 * k), input);
                }
            }
        };
        // j runs from 0 to terms across the two calls, so a's index carries on past firstRun while
        // b starts again at the second run's base.
        run(bFirstRun + c * bChunkStride, 0, firstRun);
        run(bSecondRun + c * bChunkStride, firstRun, terms);
        // The sums always start from zero and overwrite re[k] and im[k]; there is no accumulate
        // option here.
        for (size_t k = 0; k < sums; ++k)
            sum[k].storeTo(re[k] + 8 * c, im[k] + 8 * c);
    }
}

SIMD_CLONES void AddProduct(double* re, double* im, const double* baseRe, const double* baseIm,
                            const double* aRe, const double* aIm, const double* bRe, const double* bIm,
                            size_t len)
{
    // The loop steps by eight with no tail, so every array must reach len rounded up to eight.
    // Each vector is loaded before it is stored, so re and im may be the very arrays b or base, as
    // when finishBlock passes its spectrum.
    for (size_t k = 0; k < len; k += lanes<V8>)
    {
        V8 r = loadAs<V8>(baseRe + k), i = loadAs<V8>(baseIm + k);
        multiplyAdd(r, i, loadAs<V8>(aRe + k), loadAs<V8>(aIm + k), loadAs<V8>(bRe + k), loadAs<V8>(bIm + k));
        store(re + k, r);
        store(im + k, i);
    }
}

} // namespace fftfalter
