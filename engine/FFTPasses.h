#pragma once

// The passes between a real signal of n samples and the split complex array of its n/2 values
// z[j] = x[2j] + i x[2j+1], for AudioFFT.cpp only.

#include "engine/FFTStages.h"

namespace audiofft::passes
{
using simd::broadcast;
using simd::load;
using simd::store;
using simd::V4;
using simd::V8;

SIMD_INLINE void deinterleave(const double* data, double* zr, double* zi, size_t m)
{
    size_t j = 0;
    for (; j + 4 <= m; j += 4)
    {
        const V4 a = load(data + 2 * j), b = load(data + 2 * j + 4);
        store(zr + j, simd::evenLanes(a, b));
        store(zi + j, simd::oddLanes(a, b));
    }
    for (; j < m; ++j)
    {
        zr[j] = data[2 * j];
        zi[j] = data[2 * j + 1];
    }
}

SIMD_INLINE void interleave(const double* zr, const double* zi, double* data, size_t m)
{
    size_t j = 0;
    for (; j + 4 <= m; j += 4)
    {
        const V4 r = load(zr + j), i = load(zi + j);
        const V4 lo = simd::interleaveLow(r, i), hi = simd::interleaveHigh(r, i);
        store(data + 2 * j, simd::lowHalves(lo, hi));
        store(data + 2 * j + 4, simd::highHalves(lo, hi));
    }
    for (; j < m; ++j)
    {
        data[2 * j] = zr[j];
        data[2 * j + 1] = zi[j];
    }
}

// The complex spectrum Z as separateSpectrum reads it, from split arrays.
struct StoredSpectrum
{
    const double* zr;
    const double* zi;
    SIMD_INLINE void get(size_t k, double& r, double& i) const
    {
        r = zr[k];
        i = zi[k];
    }
    SIMD_INLINE void get(size_t k, V4& r, V4& i) const
    {
        r = load(zr + k);
        i = load(zi + k);
    }
};

// Z = FFT of z[j] = x[2j] + i x[2j+1]; with A = Z[k], B = conj Z[m-k], H = e^(-2 pi i k/n):
// X[k] = (S + D)/2 and X[m-k] = conj(S - D)/2, where S = A + B and D = -i H (A - B).
// Four pairs at once: X[k ... k + 3] and X[m - k - 3 ... m - k] from Z[k ... k + 3] (ar, ai) and
// Z[m - k - 3 ... m - k] (mr, mi, in address order).
SIMD_INLINE void separatePairs(double* re, double* im, size_t m, const double* hr, const double* hi, size_t k,
                               const V4& ar, const V4& ai, const V4& mr, const V4& mi)
{
    const V4 one2 = broadcast(0.5);
    const V4 br = simd::reverse(mr), bi = -simd::reverse(mi);
    const V4 wr = load(hr + k), wi = load(hi + k);
    const V4 sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
    const V4 er = wr * di + wi * dr, ei = wi * di - wr * dr;
    const size_t mirror = m - k - 3;
    store(re + k, one2 * (sr + er));
    store(im + k, one2 * (si + ei));
    store(re + mirror, simd::reverse(one2 * (sr - er)));
    store(im + mirror, simd::reverse(one2 * (ei - si)));
}

template <typename Spectrum>
SIMD_INLINE void separateSpectrum(const Spectrum& z, double* re, double* im, size_t m, const double* hr,
                                  const double* hi)
{
    double z0r, z0i;
    z.get(0, z0r, z0i);
    re[0] = z0r + z0i;
    re[m] = z0r - z0i;
    im[0] = 0.0;
    im[m] = 0.0;
    if (m < 2)
        return;
    const size_t half = m / 2;
    double zhr, zhi;
    z.get(half, zhr, zhi);
    re[half] = zhr;
    im[half] = -zhi;
    size_t k = 1;
    for (; k + 4 <= half; k += 4)
    {
        V4 ar, ai, mr, mi;
        z.get(k, ar, ai);
        z.get(m - k - 3, mr, mi);
        separatePairs(re, im, m, hr, hi, k, ar, ai, mr, mi);
    }
    for (; k < half; ++k)
    {
        double ar, ai, br, bi;
        z.get(k, ar, ai);
        z.get(m - k, br, bi);
        bi = -bi;
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const double er = hr[k] * di + hi[k] * dr, ei = hi[k] * di - hr[k] * dr;
        re[k] = 0.5 * (sr + er);
        im[k] = 0.5 * (si + ei);
        re[m - k] = 0.5 * (sr - er);
        im[m - k] = 0.5 * (ei - si);
    }
}

// separateSpectrum computing the last stage, radix-2 (rows half = m/2 apart), on the way: the
// butterflies k ... k + 3 and half - k - 3 ... half - k give Z at k, half + k, half - k and m - k,
// that is the pairs (k, m - k) and (half + k, half - k) at once, so each butterfly is computed once.
// half is a multiple of 8; `hr`/`hi` hold H for every k < m.
SIMD_INLINE void separateBeforeRadix2(stages::ConstSplit x, double* re, double* im, size_t m,
                                      const double* hr, const double* hi)
{
    const size_t half = m / 2;
    auto pair = [&](size_t k, const V4& ar, const V4& ai, const V4& mr, const V4& mi) SIMD_LAMBDA
    { separatePairs(re, im, m, hr, hi, k, ar, ai, mr, mi); };
    // Up to k = half/2 - 3, whose blocks meet at half/2 (computed twice, the same either way).
    for (size_t k = 1; k + 3 <= half / 2; k += 4)
    {
        const size_t p = half - k - 3;
        const V4 lowRe = load(x.re + k), lowIm = load(x.im + k);
        const V4 highRe = load(x.re + k + half), highIm = load(x.im + k + half);
        const V4 partnerLowRe = load(x.re + p), partnerLowIm = load(x.im + p);
        const V4 partnerHighRe = load(x.re + p + half), partnerHighIm = load(x.im + p + half);
        pair(k, lowRe + highRe, lowIm + highIm, partnerLowRe - partnerHighRe, partnerLowIm - partnerHighIm);
        pair(k + half, lowRe - highRe, lowIm - highIm, partnerLowRe + partnerHighRe,
             partnerLowIm + partnerHighIm);
    }
    // Z[0] = x[0] + x[half] and Z[half] = x[0] - x[half].
    const double z0r = x.re[0] + x.re[half], z0i = x.im[0] + x.im[half];
    re[0] = z0r + z0i;
    re[m] = z0r - z0i;
    im[0] = 0.0;
    im[m] = 0.0;
    re[half] = x.re[0] - x.re[half];
    im[half] = x.im[half] - x.im[0];
}

// separateSpectrum computing the last stage, radix-4 without twiddles (quarter = m/4 columns), on
// the way: Z[q + quarter r] is output r of the butterfly over x[q + quarter j], j = 0 ... 3. Each
// block of four q is paired with the block quarter - q - 3 ... quarter - q, whose outputs 3, 2, 1
// and 0 are the partners of outputs 0, 1, 2 and 3: where quarter is a multiple of eight, the blocks
// below quarter / 2 give every pair but those of the middle block, and each butterfly is computed
// once. q = 0 and m/2 are finished on their own afterwards. `hr`/`hi` hold H for every k < m.
// x is read up to three values past its end.
SIMD_INLINE void separateAfterRadix4(stages::ConstSplit x, double* re, double* im, size_t m, const double* hr,
                                     const double* hi)
{
    const size_t quarter = m / 4;
    auto butterfly = [&x, quarter](size_t q) SIMD_LAMBDA
    {
        return stages::Butterfly4<V4>(load(x.re + q), load(x.im + q), load(x.re + q + quarter),
                                      load(x.im + q + quarter), load(x.re + q + 2 * quarter),
                                      load(x.im + q + 2 * quarter), load(x.re + q + 3 * quarter),
                                      load(x.im + q + 3 * quarter));
    };
    auto pair = [&](size_t k, const V4& ar, const V4& ai, const V4& mr, const V4& mi) SIMD_LAMBDA
    { separatePairs(re, im, m, hr, hi, k, ar, ai, mr, mi); };
    const bool pairedHalves = quarter % 8 == 0;
    for (size_t q = 0; q < (pairedHalves ? quarter / 2 : quarter); q += 4)
    {
        const stages::Butterfly4<V4> z = butterfly(q), partner = butterfly(quarter - q - 3);
        pair(q, z.y0r, z.y0i, partner.y3r, partner.y3i);
        pair(q + quarter, z.y1r, z.y1i, partner.y2r, partner.y2i);
        if (pairedHalves)
        {
            pair(q + 2 * quarter, z.y2r, z.y2i, partner.y1r, partner.y1i);
            pair(q + 3 * quarter, z.y3r, z.y3i, partner.y0r, partner.y0i);
        }
    }
    if (pairedHalves)
    {
        // The middle block, whose partner overlaps it.
        const size_t q = quarter / 2;
        const stages::Butterfly4<V4> z = butterfly(q), partner = butterfly(quarter - q - 3);
        pair(q, z.y0r, z.y0i, partner.y3r, partner.y3i);
        pair(q + quarter, z.y1r, z.y1i, partner.y2r, partner.y2i);
    }
    // q = 0: Z[0], Z[quarter], Z[m/2] and Z[3 quarter].
    const double x0r = x.re[0], x0i = x.im[0], x1r = x.re[quarter], x1i = x.im[quarter];
    const double x2r = x.re[2 * quarter], x2i = x.im[2 * quarter], x3r = x.re[3 * quarter],
                 x3i = x.im[3 * quarter];
    const double t0r = x0r + x2r, t0i = x0i + x2i, t1r = x0r - x2r, t1i = x0i - x2i;
    const double t2r = x1r + x3r, t2i = x1i + x3i, t3r = x1r - x3r, t3i = x1i - x3i;
    const double z0r = t0r + t2r, z0i = t0i + t2i, z2r = t0r - t2r, z2i = t0i - t2i;
    re[0] = z0r + z0i;
    re[m] = z0r - z0i;
    im[0] = 0.0;
    im[m] = 0.0;
    re[m / 2] = z2r;
    im[m / 2] = -z2i;
    // Z[quarter] = t1 - i t3 pairs with Z[3 quarter] = t1 + i t3.
    const double ar = t1r + t3i, ai = t1i - t3r, br = t1r - t3i, bi = -(t1i + t3r);
    const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
    const double er = hr[quarter] * di + hi[quarter] * dr, ei = hi[quarter] * di - hr[quarter] * dr;
    re[quarter] = 0.5 * (sr + er);
    im[quarter] = 0.5 * (si + ei);
    re[m - quarter] = 0.5 * (sr - er);
    im[m - quarter] = 0.5 * (ei - si);
}

// The inverse of separateSpectrum, scaled by 1/n: with A = X[k], B = conj X[m-k],
// Z[k] = (S + D)/n and Z[m-k] = conj(S - D)/n, where S = A + B and D = i conj(H) (A - B).
SIMD_INLINE void combineSpectrum(const double* re, const double* im, double* zr, double* zi, size_t m,
                                 const double* hr, const double* hi)
{
    const double scale = 1.0 / static_cast<double>(2 * m);
    zr[0] = (re[0] + re[m]) * scale;
    zi[0] = (re[0] - re[m]) * scale;
    if (m < 2)
        return;
    const size_t half = m / 2;
    zr[half] = 2.0 * scale * re[half];
    zi[half] = -2.0 * scale * im[half];
    const V4 s4 = broadcast(scale);
    size_t k = 1;
    for (; k + 4 <= half; k += 4)
    {
        const size_t mirror = m - k - 3;
        const V4 ar = load(re + k), ai = load(im + k);
        const V4 br = simd::reverse(load(re + mirror)), bi = -simd::reverse(load(im + mirror));
        const V4 wr = load(hr + k), wi = load(hi + k);
        const V4 sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const V4 er = wi * dr - wr * di, ei = wr * dr + wi * di;
        store(zr + k, s4 * (sr + er));
        store(zi + k, s4 * (si + ei));
        store(zr + mirror, simd::reverse(s4 * (sr - er)));
        store(zi + mirror, simd::reverse(s4 * (ei - si)));
    }
    for (; k < half; ++k)
    {
        const double ar = re[k], ai = im[k], br = re[m - k], bi = -im[m - k];
        const double sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const double er = hi[k] * dr - hr[k] * di, ei = hr[k] * dr + hi[k] * di;
        zr[k] = scale * (sr + er);
        zi[k] = scale * (si + ei);
        zr[m - k] = scale * (sr - er);
        zi[m - k] = scale * (ei - si);
    }
}

// The inverse's first stage, radix 8 and stride 1 over m values (eighth = m / 8, a multiple of 8),
// with the spectrum combined as combineSpectrum does (scaled by 1/n, real and imaginary parts
// exchanged as the stages of the inverse take them) while it is read, each pair of X once: Z[k] and
// Z[m - k] come from the same two values. Column p (elements p + t eighth) meets column
// eighth - p at the mirrored step 7 - t, so one pass from the near end also yields the far end: the
// near group p ... p + 3 gives columns eighth - p - 3 ... eighth - p, of which the far group
// eighth - p - 4 ... eighth - p - 1 has all but its first column, which the next near group gives.
// `hr`/`hi` hold H for every k < m.
SIMD_INLINE void combiningRadix8(const double* re, const double* im, const double* hr, const double* hi,
                                 size_t m, stages::Split y, const double* tw)
{
    const size_t eighth = m / 8;
    const V4 scale = broadcast(1.0 / static_cast<double>(2 * m));
    // Z at the near group, and at its mirror (lane l: column eighth - p - l), both with real and
    // imaginary parts exchanged as the stages take them.
    V4 nearRe[8], nearIm[8], mirrorRe[8], mirrorIm[8], lastRe[8], lastIm[8];
    const auto combine = [&](size_t p)
    {
#pragma GCC unroll 8
        for (size_t t = 0; t < 8; ++t)
        {
            const size_t k = p + t * eighth, mk = m - k - 3;
            const V4 ar = load(re + k), br = simd::reverse(load(re + mk));
            V4 ai = load(im + k), bi = -simd::reverse(load(im + mk));
            // The imaginary parts of DC and Nyquist do not count.
            if (k == 0)
            {
                ai[0] = 0.0;
                bi[0] = 0.0;
            }
            const V4 wr = load(hr + k), wi = load(hi + k);
            const V4 sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
            const V4 er = wi * dr - wr * di, ei = wr * dr + wi * di;
            nearRe[t] = scale * (si + ei);
            nearIm[t] = scale * (sr + er);
            mirrorRe[7 - t] = scale * (ei - si);
            mirrorIm[7 - t] = scale * (sr - er);
        }
    };
    for (size_t p = 0; p < eighth / 2; p += 4)
    {
        combine(p);
        stages::radix8ContiguousGroup(nearRe, nearIm, y, eighth, p, tw);
        if (p > 0)
        {
            // The far group of the previous near group, eighth - p ... eighth - p + 3.
#pragma GCC unroll 8
            for (size_t t = 0; t < 8; ++t)
            {
                lastRe[t] = __builtin_shufflevector(mirrorRe[t], lastRe[t], 0, 7, 6, 5);
                lastIm[t] = __builtin_shufflevector(mirrorIm[t], lastIm[t], 0, 7, 6, 5);
            }
            stages::radix8ContiguousGroup(lastRe, lastIm, y, eighth, eighth - p, tw);
        }
#pragma GCC unroll 8
        for (size_t t = 0; t < 8; ++t)
        {
            lastRe[t] = mirrorRe[t];
            lastIm[t] = mirrorIm[t];
        }
    }
    // The middle group, eighth / 2 ... eighth / 2 + 3, is its own mirror.
    combine(eighth / 2);
    stages::radix8ContiguousGroup(nearRe, nearIm, y, eighth, eighth / 2, tw);
}

// Z as the four-step transform leaves it: Z[k2 + rows k1] is element k1 of row k2, rows `stride`
// apart. Element `columns` of row 0 must repeat element 0: then Z[m - k] lies at row rows - k2,
// element columns - 1 - k1 for every k, row "rows" being row 0 shifted by one element.
// H = e^(-2 pi i k/n) is the product of e^(-2 pi i k2/n) (`lowRe`/`lowIm`, `rows` values) and
// e^(-2 pi i rows k1/n) (`highRe`/`highIm`, `columns` values): two small tables instead of one of m.
struct MatrixSpectrum
{
    const double* re;
    const double* im;
    size_t rows, columns, stride;
    const double* lowRe;
    const double* lowIm;
    const double* highRe;
    const double* highIm;

    SIMD_INLINE void twiddle(size_t k2, size_t k1, V4& wr, V4& wi) const
    {
        wr = load(lowRe + k2);
        wi = load(lowIm + k2);
        stages::multiply(wr, wi, broadcast(highRe[k1]), broadcast(highIm[k1]));
    }

    SIMD_INLINE size_t rowAt(size_t k2) const { return k2 * stride; }
    // Where Z[m - (k2 + rows k1)] lies, minus k1.
    SIMD_INLINE size_t mirrorAt(size_t k2) const
    {
        return k2 == 0 ? columns : (rows - k2) * stride + columns - 1;
    }
};

// separateSpectrum for Z in a matrix: four rows by four columns at a time, transposed so that each
// vector holds four consecutive k; the results are written in address order.
SIMD_INLINE void separateMatrix(const MatrixSpectrum& z, double* re, double* im, size_t m)
{
    const V4 one2 = broadcast(0.5);
    const size_t rows = z.rows;
    for (size_t k1 = 0; k1 < z.columns / 2; k1 += 4)
        for (size_t k2 = 0; k2 < rows; k2 += 4)
        {
            V4 ar[4], ai[4], br[4], bi[4];
            for (size_t i = 0; i < 4; ++i)
            {
                const size_t at = z.rowAt(k2 + i) + k1, mirror = z.mirrorAt(k2 + i) - k1 - 3;
                ar[i] = load(z.re + at);
                ai[i] = load(z.im + at);
                br[i] = simd::reverse(load(z.re + mirror));
                bi[i] = -simd::reverse(load(z.im + mirror));
            }
            simd::transpose(ar[0], ar[1], ar[2], ar[3]);
            simd::transpose(ai[0], ai[1], ai[2], ai[3]);
            simd::transpose(br[0], br[1], br[2], br[3]);
            simd::transpose(bi[0], bi[1], bi[2], bi[3]);
            for (size_t t = 0; t < 4; ++t)
            {
                const size_t k = k2 + rows * (k1 + t), mk = m - k - 3;
                V4 wr, wi;
                z.twiddle(k2, k1 + t, wr, wi);
                const V4 sr = ar[t] + br[t], si = ai[t] + bi[t], dr = ar[t] - br[t], di = ai[t] - bi[t];
                const V4 er = wr * di + wi * dr, ei = wi * di - wr * dr;
                store(re + k, one2 * (sr + er));
                store(im + k, one2 * (si + ei));
                store(re + mk, simd::reverse(one2 * (sr - er)));
                store(im + mk, simd::reverse(one2 * (ei - si)));
            }
        }
    // Z[m/2] pairs with itself: row 0, element columns/2.
    re[m / 2] = z.re[z.columns / 2];
    im[m / 2] = -z.im[z.columns / 2];
    im[0] = 0.0;
    im[m] = 0.0;
}

// The inverse of separateMatrix, scaled by 1/n, into Z's matrix (`zr`/`zi` of the layout of `z`).
// Element `columns` of row 0 is written too (a copy that nothing reads).
SIMD_INLINE void combineMatrix(const double* re, const double* im, const MatrixSpectrum& z, double* zr,
                               double* zi, size_t m)
{
    const double scale = 1.0 / static_cast<double>(2 * m);
    const V4 s4 = broadcast(scale);
    const size_t rows = z.rows;
    for (size_t k1 = 0; k1 < z.columns / 2; k1 += 4)
        for (size_t k2 = 0; k2 < rows; k2 += 4)
        {
            V4 ar[4], ai[4], br[4], bi[4];
            for (size_t t = 0; t < 4; ++t)
            {
                const size_t k = k2 + rows * (k1 + t), mk = m - k - 3;
                const V4 xr = load(re + k), xi = load(im + k);
                const V4 yr = simd::reverse(load(re + mk)), yi = -simd::reverse(load(im + mk));
                V4 wr, wi;
                z.twiddle(k2, k1 + t, wr, wi);
                const V4 sr = xr + yr, si = xi + yi, dr = xr - yr, di = xi - yi;
                const V4 er = wi * dr - wr * di, ei = wr * dr + wi * di;
                ar[t] = s4 * (sr + er);
                ai[t] = s4 * (si + ei);
                br[t] = s4 * (sr - er);
                bi[t] = s4 * (ei - si);
            }
            simd::transpose(ar[0], ar[1], ar[2], ar[3]);
            simd::transpose(ai[0], ai[1], ai[2], ai[3]);
            simd::transpose(br[0], br[1], br[2], br[3]);
            simd::transpose(bi[0], bi[1], bi[2], bi[3]);
            for (size_t i = 0; i < 4; ++i)
            {
                const size_t at = z.rowAt(k2 + i) + k1, mirror = z.mirrorAt(k2 + i) - k1 - 3;
                store(zr + at, ar[i]);
                store(zi + at, ai[i]);
                store(zr + mirror, simd::reverse(br[i]));
                store(zi + mirror, simd::reverse(bi[i]));
            }
        }
    // DC and Nyquist ignore their imaginary parts; Z[m/2] pairs with itself.
    zr[0] = (re[0] + re[m]) * scale;
    zi[0] = (re[0] - re[m]) * scale;
    zr[z.columns / 2] = 2.0 * scale * re[m / 2];
    zi[z.columns / 2] = -2.0 * scale * im[m / 2];
}
} // namespace audiofft::passes
