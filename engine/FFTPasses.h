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

// The complex spectrum Z as separateSpectrum reads it: from split arrays...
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

// ...or from the input of the last, radix-2 stage (rows `half` apart), computing that stage on the
// way: Z[k] = x[k] + x[k + half] below half, Z[k] = x[k - half] - x[k] from half on.
struct SpectrumBeforeRadix2
{
    const double* xr;
    const double* xi;
    size_t half;
    SIMD_INLINE void get(size_t k, double& r, double& i) const
    {
        if (k < half)
        {
            r = xr[k] + xr[k + half];
            i = xi[k] + xi[k + half];
        }
        else
        {
            r = xr[k - half] - xr[k];
            i = xi[k - half] - xi[k];
        }
    }
    // Four values that lie on one side of half.
    SIMD_INLINE void get(size_t k, V4& r, V4& i) const
    {
        if (k < half)
        {
            r = load(xr + k) + load(xr + k + half);
            i = load(xi + k) + load(xi + k + half);
        }
        else
        {
            r = load(xr + k - half) - load(xr + k);
            i = load(xi + k - half) - load(xi + k);
        }
    }
};

// Z = FFT of z[j] = x[2j] + i x[2j+1]; with A = Z[k], B = conj Z[m-k], H = e^(-2 pi i k/n):
// X[k] = (S + D)/2 and X[m-k] = conj(S - D)/2, where S = A + B and D = -i H (A - B).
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
    const V4 one2 = broadcast(0.5);
    size_t k = 1;
    for (; k + 4 <= half; k += 4)
    {
        const size_t mirror = m - k - 3;
        V4 ar, ai, mr, mi;
        z.get(k, ar, ai);
        z.get(mirror, mr, mi);
        const V4 br = simd::reverse(mr), bi = -simd::reverse(mi);
        const V4 wr = load(hr + k), wi = load(hi + k);
        const V4 sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
        const V4 er = wr * di + wi * dr, ei = wi * di - wr * dr;
        store(re + k, one2 * (sr + er));
        store(im + k, one2 * (si + ei));
        store(re + mirror, simd::reverse(one2 * (sr - er)));
        store(im + mirror, simd::reverse(one2 * (ei - si)));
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

} // namespace audiofft::passes
