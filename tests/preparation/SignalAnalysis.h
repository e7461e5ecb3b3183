/*
 * Signal makers and measurements shared by the sample-rate tests. They make a unit sine or a unit
 * impulse. They measure amplitude and phase by a least-squares fit, frequency from the phase drift
 * between two halves, RMS level, the worst deviation from an ideal sine, and the energy centroid
 * of a pulse. Every measure works on a half-open range [begin, end) that the caller must keep
 * inside the vector.
 */
#pragma once

#include "preparation/DataBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace signal_analysis
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Sample i is sin(2π f i / rate), with amplitude 1 and phase 0 at index 0, so its RMS is
// sqrt(0.5).
inline DataBuffer<double>::Ptr makeSine(size_t length, double frequency, double sampleRate)
{
    DataBuffer<double>::Ptr buffer = new DataBuffer<double>(length);
    for (size_t i = 0; i < length; ++i)
        buffer->samples[i] = std::sin(twoPi * frequency * static_cast<double>(i) / sampleRate);
    return buffer;
}

// position must be less than length. Every other sample is zero.
inline DataBuffer<double>::Ptr makeImpulse(size_t length, size_t position)
{
    DataBuffer<double>::Ptr buffer = new DataBuffer<double>(length);
    buffer->samples[position] = 1.0;
    return buffer;
}

struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0; // of sin(omega k + phase)
};

// Least-squares fit of a sine of known frequency to samples [begin, end).
inline SineFit fitSine(const std::vector<double>& samples, size_t begin, size_t end, double frequency,
                       double sampleRate)
{
    const double omega = twoPi * frequency / sampleRate;
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t k = begin; k < end; ++k)
    {
        const double s = std::sin(omega * static_cast<double>(k));
        const double c = std::cos(omega * static_cast<double>(k));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += samples[k] * s;
        yc += samples[k] * c;
    }
    // Solves the 2×2 normal equations of y ≈ a sin(ωk) + b cos(ωk) by Cramer's rule. Then a sin +
    // b cos = A sin(ωk + φ), with A = hypot(a, b) and φ = atan2(b, a).
    const double determinant = ss * cc - sc * sc;
    const double sineWeight = (ys * cc - yc * sc) / determinant;
    const double cosineWeight = (yc * ss - ys * sc) / determinant;
    return {std::hypot(sineWeight, cosineWeight), std::atan2(cosineWeight, sineWeight)};
}

// Frequency of a tone near `nominal`, from the phase advance between the two halves of [begin, end).
inline double measureFrequency(const std::vector<double>& samples, size_t begin, size_t end, double nominal,
                               double sampleRate)
{
    // Both halves are fitted against absolute sample indices. A frequency error δ therefore makes
    // the second half's phase lead the first by 2π δ (middle − begin) / rate.
    const size_t middle = begin + (end - begin) / 2;
    const SineFit first = fitSine(samples, begin, middle, nominal, sampleRate);
    const SineFit second = fitSine(samples, middle, end, nominal, sampleRate);
    double advance = second.phase - first.phase;
    // Wraps the advance into [−π, π], so the tone must drift by less than half a cycle between the
    // halves. For example, halves 0.5 s apart with an advance of 0.0314 rad give nominal + 0.01
    // Hz.
    advance = std::remainder(advance, twoPi);
    const double secondsApart = static_cast<double>(middle - begin) / sampleRate;
    return nominal + advance / (twoPi * secondsApart);
}

inline double rms(const std::vector<double>& samples, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t k = begin; k < end; ++k)
        sum += samples[k] * samples[k];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

inline double maxDeviationFromSine(const std::vector<double>& samples, size_t begin, size_t end,
                                   double frequency, double sampleRate)
{
    double worst = 0.0;
    for (size_t k = begin; k < end; ++k)
    {
        const double ideal = std::sin(twoPi * frequency * static_cast<double>(k) / sampleRate);
        worst = std::max(worst, std::abs(samples[k] - ideal));
    }
    return worst;
}

// Energy centroid of samples within `radius` of `around`. For a band-limited pulse its squared
// samples are alias-free, so the centroid is the pulse's true (fractional) position.
inline double energyCentroid(const std::vector<double>& samples, size_t around, size_t radius)
{
    // Clamps the window at 0 and at the vector's end. Elsewhere it spans radius samples on each
    // side of around, for 2 × radius + 1 samples in all.
    const size_t begin = around > radius ? around - radius : 0;
    const size_t end = std::min(samples.size(), around + radius + 1);
    double weighted = 0.0, energy = 0.0;
    for (size_t k = begin; k < end; ++k)
    {
        weighted += static_cast<double>(k) * samples[k] * samples[k];
        energy += samples[k] * samples[k];
    }
    // Weights each index by its squared sample, so a pulse centred between two samples gives a
    // fractional position.
    return weighted / energy;
}

inline double toDecibels(double gain)
{
    // Converts an amplitude ratio: 1e-10 gives −200 dB and 0.1 gives −20 dB.
    return 20.0 * std::log10(gain);
}
} // namespace signal_analysis
