#pragma once

// Building blocks of the complex FFT in split format (separate real and imaginary arrays), for
// AudioFFT.cpp only: everything is inlined into its per-instruction-set transform functions.
//
// A self-sorting (Stockham) decimation-in-frequency stage works on `stride` interleaved
// sub-transforms: element p of sub-transform q is at x[q + stride * p]. A radix-4 stage turns each
// sub-transform of length 4 * quarter into four of length quarter and writes element p of new
// sub-transform r to y[q + stride * (4 p + r)], multiplied by w^(r p), w = e^(-2 pi i / (4 quarter)).
// After the last stage the result is in natural order.

#include "engine/SimdVector.h"

#include <cstddef>

namespace audiofft::stages
{
using simd::broadcast;
using simd::broadcastAs;
using simd::lanes;
using simd::load;
using simd::loadAs;
using simd::store;
using simd::transpose;
using simd::V4;
using simd::V8;

struct Split
{
    double* re;
    double* im;
};

struct ConstSplit
{
    const double* re;
    const double* im;
    ConstSplit(const double* r, const double* i) : re(r), im(i) {}
    ConstSplit(const Split& s) : re(s.re), im(s.im) {}
};

// Where a stage reads its input: split arrays, or (the first stage of a forward transform) the real
// signal itself, whose sample pairs are the complex values.
// A stage reading a narrow block of columns from rows far apart waits for each row to arrive from
// the second-level cache; `ahead` > 0 asks for the same place that many doubles further on (the
// next block) in the meantime.
struct SplitSource
{
    ConstSplit x;
    size_t ahead = 0;
    template <typename V> SIMD_INLINE void get(size_t i, V& re, V& im) const
    {
        if (ahead != 0)
        {
            __builtin_prefetch(x.re + i + ahead);
            __builtin_prefetch(x.im + i + ahead);
        }
        re = loadAs<V>(x.re + i);
        im = loadAs<V>(x.im + i);
    }
    SplitSource shifted(size_t i) const { return {ConstSplit(x.re + i, x.im + i), ahead}; }
};

struct InterleavedSource
{
    const double* data;
    size_t ahead = 0;
    template <typename V> SIMD_INLINE void get(size_t i, V& re, V& im) const
    {
        if (ahead != 0)
            __builtin_prefetch(data + 2 * i + ahead);
        const V a = loadAs<V>(data + 2 * i), b = loadAs<V>(data + 2 * i + lanes<V>);
        re = simd::evenLanes(a, b);
        im = simd::oddLanes(a, b);
    }
    InterleavedSource shifted(size_t i) const { return {data + 2 * i, ahead}; }
};

// Where a stage writes: split arrays, or (the last stage of an inverse transform) the real signal.
// The inverse runs with real and imaginary roles exchanged, so its imaginary part is the even sample.
struct SplitSink
{
    Split y;
    template <typename V> SIMD_INLINE void put(size_t i, const V& re, const V& im) const
    {
        store(y.re + i, re);
        store(y.im + i, im);
    }
};

struct SwappedInterleavedSink
{
    double* data;
    template <typename V> SIMD_INLINE void put(size_t i, const V& re, const V& im) const
    {
        store(data + 2 * i, simd::zipLow(im, re));
        store(data + 2 * i + lanes<V>, simd::zipHigh(im, re));
    }
};

// Twiddle rows of a radix-R stage: w^p, w^2p, ..., w^((R-1)p), each as real parts then imaginary
// parts, one value per p.
inline constexpr size_t twiddleRows(size_t radix)
{
    return 2 * (radix - 1);
}

template <typename V> struct Butterfly4
{
    V y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;

    SIMD_INLINE Butterfly4(const V& a0r, const V& a0i, const V& a1r, const V& a1i, const V& a2r, const V& a2i,
                           const V& a3r, const V& a3i)
    {
        const V t0r = a0r + a2r, t0i = a0i + a2i;
        const V t1r = a0r - a2r, t1i = a0i - a2i;
        const V t2r = a1r + a3r, t2i = a1i + a3i;
        const V t3r = a1r - a3r, t3i = a1i - a3i;
        y0r = t0r + t2r;
        y0i = t0i + t2i;
        y2r = t0r - t2r;
        y2i = t0i - t2i;
        // t1 - i t3 and t1 + i t3
        y1r = t1r + t3i;
        y1i = t1i - t3r;
        y3r = t1r - t3i;
        y3i = t1i + t3r;
    }
};

template <typename V> SIMD_INLINE void multiply(V& re, V& im, const V& wr, const V& wi)
{
    const V r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

// A radix-4 stage whose input rows are `inStride` apart (the first stage of a block may read its
// rows straight from a larger array); `stride` is a multiple of the lanes of V.
template <typename V, typename Source, typename Sink>
SIMD_INLINE void radix4Strided(const Source& x, const Sink& y, size_t stride, size_t inStride, size_t quarter,
                               const double* tw)
{
    const size_t step = inStride * quarter;
    for (size_t p = 0; p < quarter; ++p)
    {
        const size_t in = inStride * p;
        const size_t out = 4 * stride * p;
        const V w1r = broadcastAs<V>(tw[p]), w1i = broadcastAs<V>(tw[quarter + p]);
        const V w2r = broadcastAs<V>(tw[2 * quarter + p]), w2i = broadcastAs<V>(tw[3 * quarter + p]);
        const V w3r = broadcastAs<V>(tw[4 * quarter + p]), w3i = broadcastAs<V>(tw[5 * quarter + p]);
        for (size_t q = 0; q < stride; q += lanes<V>)
        {
            V a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
            x.get(in + q, a0r, a0i);
            x.get(in + q + step, a1r, a1i);
            x.get(in + q + 2 * step, a2r, a2i);
            x.get(in + q + 3 * step, a3r, a3i);
            Butterfly4<V> b(a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i);
            if (p != 0)
            {
                multiply(b.y1r, b.y1i, w1r, w1i);
                multiply(b.y2r, b.y2i, w2r, w2i);
                multiply(b.y3r, b.y3i, w3r, w3i);
            }
            y.put(out + q, b.y0r, b.y0i);
            y.put(out + stride + q, b.y1r, b.y1i);
            y.put(out + 2 * stride + q, b.y2r, b.y2i);
            y.put(out + 3 * stride + q, b.y3r, b.y3i);
        }
    }
}

// The stride-1 stage, vectorised over p; quarter is a multiple of 4.
template <typename Source>
SIMD_INLINE void radix4Contiguous(const Source& x, Split y, size_t quarter, const double* tw)
{
    for (size_t p = 0; p < quarter; p += 4)
    {
        V4 a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
        x.get(p, a0r, a0i);
        x.get(p + quarter, a1r, a1i);
        x.get(p + 2 * quarter, a2r, a2i);
        x.get(p + 3 * quarter, a3r, a3i);
        Butterfly4 b(a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i);
        multiply(b.y1r, b.y1i, load(tw + p), load(tw + quarter + p));
        multiply(b.y2r, b.y2i, load(tw + 2 * quarter + p), load(tw + 3 * quarter + p));
        multiply(b.y3r, b.y3i, load(tw + 4 * quarter + p), load(tw + 5 * quarter + p));
        transpose(b.y0r, b.y1r, b.y2r, b.y3r);
        transpose(b.y0i, b.y1i, b.y2i, b.y3i);
        double* outR = y.re + 4 * p;
        double* outI = y.im + 4 * p;
        store(outR, b.y0r);
        store(outR + 4, b.y1r);
        store(outR + 8, b.y2r);
        store(outR + 12, b.y3r);
        store(outI, b.y0i);
        store(outI + 4, b.y1i);
        store(outI + 8, b.y2i);
        store(outI + 12, b.y3i);
    }
}

// The stride-1 stage of the tiny transforms (quarter 1 or 2).
inline void radix4Scalar(ConstSplit x, Split y, size_t quarter, const double* tw)
{
    for (size_t p = 0; p < quarter; ++p)
    {
        double yR[4], yI[4];
        const double a0r = x.re[p], a0i = x.im[p];
        const double a1r = x.re[p + quarter], a1i = x.im[p + quarter];
        const double a2r = x.re[p + 2 * quarter], a2i = x.im[p + 2 * quarter];
        const double a3r = x.re[p + 3 * quarter], a3i = x.im[p + 3 * quarter];
        const double t0r = a0r + a2r, t0i = a0i + a2i, t1r = a0r - a2r, t1i = a0i - a2i;
        const double t2r = a1r + a3r, t2i = a1i + a3i, t3r = a1r - a3r, t3i = a1i - a3i;
        yR[0] = t0r + t2r;
        yI[0] = t0i + t2i;
        yR[1] = t1r + t3i;
        yI[1] = t1i - t3r;
        yR[2] = t0r - t2r;
        yI[2] = t0i - t2i;
        yR[3] = t1r - t3i;
        yI[3] = t1i + t3r;
        for (size_t r = 1; r < 4; ++r)
        {
            const double wr = tw[(2 * r - 2) * quarter + p], wi = tw[(2 * r - 1) * quarter + p];
            const double re = yR[r] * wr - yI[r] * wi;
            yI[r] = yR[r] * wi + yI[r] * wr;
            yR[r] = re;
        }
        for (size_t r = 0; r < 4; ++r)
        {
            y.re[4 * p + r] = yR[r];
            y.im[4 * p + r] = yI[r];
        }
    }
}

// A radix-8 butterfly as a radix-2 step (pairs t, t + 4, the differences turned by e^(-2 pi i t/8))
// followed by two radix-4 butterflies, for the even and the odd outputs.
struct Butterfly8
{
    V4 yr[8], yi[8];

    SIMD_INLINE Butterfly8(const V4* ar, const V4* ai)
    {
        const V4 half = broadcast(0.70710678118654752440);
        V4 br[4], bi[4], cr[4], ci[4];
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t)
        {
            br[t] = ar[t] + ar[t + 4];
            bi[t] = ai[t] + ai[t + 4];
            cr[t] = ar[t] - ar[t + 4];
            ci[t] = ai[t] - ai[t + 4];
        }
        const V4 c1r = (cr[1] + ci[1]) * half, c1i = (ci[1] - cr[1]) * half;
        const V4 c2r = ci[2], c2i = -cr[2];
        const V4 c3r = (ci[3] - cr[3]) * half, c3i = -(cr[3] + ci[3]) * half;
        const Butterfly4 even(br[0], bi[0], br[1], bi[1], br[2], bi[2], br[3], bi[3]);
        const Butterfly4 odd(cr[0], ci[0], c1r, c1i, c2r, c2i, c3r, c3i);
        yr[0] = even.y0r, yi[0] = even.y0i, yr[2] = even.y1r, yi[2] = even.y1i;
        yr[4] = even.y2r, yi[4] = even.y2i, yr[6] = even.y3r, yi[6] = even.y3i;
        yr[1] = odd.y0r, yi[1] = odd.y0i, yr[3] = odd.y1r, yi[3] = odd.y1i;
        yr[5] = odd.y2r, yi[5] = odd.y2i, yr[7] = odd.y3r, yi[7] = odd.y3i;
    }
};

// Output j of butterfly p (j > 0), multiplied by its twiddle w^(jp) unless p is 0.
template <typename V, typename Sink>
SIMD_INLINE void putTwiddled(const Sink& y, size_t at, const V& outRe, const V& outIm, const double* tw,
                             size_t rowLength, size_t j, size_t p)
{
    V re = outRe, im = outIm;
    if (p != 0)
        multiply(re, im, broadcastAs<V>(tw[(2 * j - 2) * rowLength + p]),
                 broadcastAs<V>(tw[(2 * j - 1) * rowLength + p]));
    y.put(at, re, im);
}

// A radix-8 stage, like radix4Strided with eight outputs per butterfly and `eighth` butterflies.
// The even and the odd outputs are finished one after the other, to keep fewer values in registers.
template <typename V, typename Source, typename Sink>
SIMD_INLINE void radix8Strided(const Source& x, const Sink& y, size_t stride, size_t inStride, size_t eighth,
                               const double* tw)
{
    const size_t step = inStride * eighth;
    const V half = broadcastAs<V>(0.70710678118654752440);
    for (size_t p = 0; p < eighth; ++p)
    {
        const size_t in = inStride * p;
        const size_t out = 8 * stride * p;
        for (size_t q = 0; q < stride; q += lanes<V>)
        {
            V a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i, a4r, a4i, a5r, a5i, a6r, a6i, a7r, a7i;
            x.get(in + q, a0r, a0i);
            x.get(in + q + step, a1r, a1i);
            x.get(in + q + 2 * step, a2r, a2i);
            x.get(in + q + 3 * step, a3r, a3i);
            x.get(in + q + 4 * step, a4r, a4i);
            x.get(in + q + 5 * step, a5r, a5i);
            x.get(in + q + 6 * step, a6r, a6i);
            x.get(in + q + 7 * step, a7r, a7i);
            {
                const Butterfly4<V> even(a0r + a4r, a0i + a4i, a1r + a5r, a1i + a5i, a2r + a6r, a2i + a6i,
                                         a3r + a7r, a3i + a7i);
                y.put(out + q, even.y0r, even.y0i);
                putTwiddled(y, out + 2 * stride + q, even.y1r, even.y1i, tw, eighth, 2, p);
                putTwiddled(y, out + 4 * stride + q, even.y2r, even.y2i, tw, eighth, 4, p);
                putTwiddled(y, out + 6 * stride + q, even.y3r, even.y3i, tw, eighth, 6, p);
            }
            const V c1r = a1r - a5r, c1i = a1i - a5i, c2r = a2r - a6r, c2i = a2i - a6i;
            const V c3r = a3r - a7r, c3i = a3i - a7i;
            const Butterfly4<V> odd(a0r - a4r, a0i - a4i, (c1r + c1i) * half, (c1i - c1r) * half, c2i, -c2r,
                                    (c3i - c3r) * half, -(c3r + c3i) * half);
            putTwiddled(y, out + 1 * stride + q, odd.y0r, odd.y0i, tw, eighth, 1, p);
            putTwiddled(y, out + 3 * stride + q, odd.y1r, odd.y1i, tw, eighth, 3, p);
            putTwiddled(y, out + 5 * stride + q, odd.y2r, odd.y2i, tw, eighth, 5, p);
            putTwiddled(y, out + 7 * stride + q, odd.y3r, odd.y3i, tw, eighth, 7, p);
        }
    }
}

// Multiplies by e^(-2 pi i k / 16) for k = 1 ... 9, the turns inside a radix-16 butterfly.
template <typename V, int K> SIMD_INLINE void turnBySixteenths(V& re, V& im)
{
    const V c = broadcastAs<V>(0.92387953251128675613), s = broadcastAs<V>(0.38268343236508977173),
            h = broadcastAs<V>(0.70710678118654752440);
    const V r = re, i = im;
    if constexpr (K == 1)
        re = r * c + i * s, im = i * c - r * s;
    else if constexpr (K == 2)
        re = (r + i) * h, im = (i - r) * h;
    else if constexpr (K == 3)
        re = r * s + i * c, im = i * s - r * c;
    else if constexpr (K == 4)
        re = i, im = -r;
    else if constexpr (K == 6)
        re = (i - r) * h, im = -(r + i) * h;
    else if constexpr (K == 9)
        re = -(r * c + i * s), im = r * s - i * c;
}

// A radix-16 stage, like radix8Strided with sixteen outputs per butterfly: radix-4 butterflies over
// the inputs t, t + 4, t + 8, t + 12 (t = 0 ... 3), their outputs k2 turned by e^(-2 pi i t k2/16),
// then radix-4 butterflies over t, whose output k1 is output k2 + 4 k1 of the stage.
template <typename V, typename Source, typename Sink>
SIMD_INLINE void radix16Strided(const Source& x, const Sink& y, size_t stride, size_t inStride,
                                size_t sixteenth, const double* tw)
{
    const size_t step = inStride * sixteenth;
    for (size_t p = 0; p < sixteenth; ++p)
    {
        const size_t in = inStride * p;
        const size_t out = 16 * stride * p;
        for (size_t q = 0; q < stride; q += lanes<V>)
        {
            V ar[4][4], ai[4][4];
#pragma GCC unroll 4
            for (size_t t = 0; t < 4; ++t)
            {
                V a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i;
                x.get(in + q + t * step, a0r, a0i);
                x.get(in + q + (t + 4) * step, a1r, a1i);
                x.get(in + q + (t + 8) * step, a2r, a2i);
                x.get(in + q + (t + 12) * step, a3r, a3i);
                const Butterfly4<V> b(a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i);
                ar[t][0] = b.y0r, ai[t][0] = b.y0i, ar[t][1] = b.y1r, ai[t][1] = b.y1i;
                ar[t][2] = b.y2r, ai[t][2] = b.y2i, ar[t][3] = b.y3r, ai[t][3] = b.y3i;
            }
            turnBySixteenths<V, 1>(ar[1][1], ai[1][1]);
            turnBySixteenths<V, 2>(ar[1][2], ai[1][2]);
            turnBySixteenths<V, 3>(ar[1][3], ai[1][3]);
            turnBySixteenths<V, 2>(ar[2][1], ai[2][1]);
            turnBySixteenths<V, 4>(ar[2][2], ai[2][2]);
            turnBySixteenths<V, 6>(ar[2][3], ai[2][3]);
            turnBySixteenths<V, 3>(ar[3][1], ai[3][1]);
            turnBySixteenths<V, 6>(ar[3][2], ai[3][2]);
            turnBySixteenths<V, 9>(ar[3][3], ai[3][3]);
#pragma GCC unroll 4
            for (size_t k2 = 0; k2 < 4; ++k2)
            {
                const Butterfly4<V> b(ar[0][k2], ai[0][k2], ar[1][k2], ai[1][k2], ar[2][k2], ai[2][k2],
                                      ar[3][k2], ai[3][k2]);
                if (k2 == 0)
                    y.put(out + q, b.y0r, b.y0i);
                else
                    putTwiddled(y, out + k2 * stride + q, b.y0r, b.y0i, tw, sixteenth, k2, p);
                putTwiddled(y, out + (k2 + 4) * stride + q, b.y1r, b.y1i, tw, sixteenth, k2 + 4, p);
                putTwiddled(y, out + (k2 + 8) * stride + q, b.y2r, b.y2i, tw, sixteenth, k2 + 8, p);
                putTwiddled(y, out + (k2 + 12) * stride + q, b.y3r, b.y3i, tw, sixteenth, k2 + 12, p);
            }
        }
    }
}

// One group of the stride-1 radix-8 stage: butterflies p ... p + 3 of their inputs (element p + t
// eighth in a[t]), turned by their twiddles and stored as four rows of eight.
SIMD_INLINE void radix8ContiguousGroup(const V4* ar, const V4* ai, Split y, size_t eighth, size_t p,
                                       const double* tw)
{
    Butterfly8 b(ar, ai);
#pragma GCC unroll 8
    for (size_t j = 1; j < 8; ++j)
        multiply(b.yr[j], b.yi[j], load(tw + (2 * j - 2) * eighth + p), load(tw + (2 * j - 1) * eighth + p));
    transpose(b.yr[0], b.yr[1], b.yr[2], b.yr[3]);
    transpose(b.yr[4], b.yr[5], b.yr[6], b.yr[7]);
    transpose(b.yi[0], b.yi[1], b.yi[2], b.yi[3]);
    transpose(b.yi[4], b.yi[5], b.yi[6], b.yi[7]);
#pragma GCC unroll 4
    for (size_t l = 0; l < 4; ++l)
    {
        store(y.re + 8 * (p + l), b.yr[l]);
        store(y.re + 8 * (p + l) + 4, b.yr[l + 4]);
        store(y.im + 8 * (p + l), b.yi[l]);
        store(y.im + 8 * (p + l) + 4, b.yi[l + 4]);
    }
}

// The stride-1 radix-8 stage, vectorised over p; eighth is a multiple of 4.
template <typename Source>
SIMD_INLINE void radix8Contiguous(const Source& x, Split y, size_t eighth, const double* tw)
{
    for (size_t p = 0; p < eighth; p += 4)
    {
        V4 ar[8], ai[8];
#pragma GCC unroll 8
        for (size_t t = 0; t < 8; ++t)
            x.get(p + t * eighth, ar[t], ai[t]);
        radix8ContiguousGroup(ar, ai, y, eighth, p, tw);
    }
}

// A last radix-2 stage: sub-transforms of length 2, `half` of them, input rows `inStride` apart.
template <typename V, typename Sink>
SIMD_INLINE void radix2(ConstSplit x, const Sink& y, size_t half, size_t inStride)
{
    for (size_t q = 0; q < half; q += lanes<V>)
    {
        const V ar = loadAs<V>(x.re + q), ai = loadAs<V>(x.im + q);
        const V br = loadAs<V>(x.re + q + inStride), bi = loadAs<V>(x.im + q + inStride);
        y.put(q, ar + br, ai + bi);
        y.put(q + half, ar - br, ai - bi);
    }
}

// The same for the tiny transforms (half < 4).
inline void radix2Scalar(ConstSplit x, Split y, size_t half, size_t inStride)
{
    for (size_t q = 0; q < half; ++q)
    {
        const double ar = x.re[q], ai = x.im[q], br = x.re[q + inStride], bi = x.im[q + inStride];
        y.re[q] = ar + br;
        y.im[q] = ai + bi;
        y.re[q + half] = ar - br;
        y.im[q + half] = ai - bi;
    }
}

} // namespace audiofft::stages
