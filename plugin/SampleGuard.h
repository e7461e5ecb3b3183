#pragma once

#include <cmath>

// What a faulty upstream plug-in may send: NaN, infinities, or values so large
// that the filters and convolvers would overflow on them. Such samples are
// replaced by silence before anything keeps state from them.
namespace SampleGuard
{
// +200 dBFS: far above any real signal, and far enough below the largest
// double and float that nothing downstream (input gain, filters, convolution,
// the sum of dry and wet) can overflow in either precision.
constexpr double largestUsableMagnitude = 1e10;

inline bool isUsable(double sample) noexcept
{
    return std::abs(sample) <= largestUsableMagnitude; // false for NaN
}

inline void silenceUnusable(double* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = isUsable(samples[i]) ? samples[i] : 0.0;
}
} // namespace SampleGuard
