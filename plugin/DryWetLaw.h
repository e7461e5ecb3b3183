#pragma once

#include <cmath>

// The dry/wet balance: each side falls 6 dB over its own half of the travel
// and 60 dB over the other half, both at -3 dB in the middle. Below -60 dB a
// side is cut to exact silence.
namespace DryWetLaw
{
inline float decibelsToGain(float dB) noexcept
{
    return dB > -60.0f ? std::pow(10.0f, dB / 20.0f) : 0.0f;
}

inline float dryGain(float d) noexcept
{
    const float dB = d < 0.5f ? (0.5f - d) * 6.0f - 3.0f : (0.5f - d) * 120.0f - 3.0f;
    return decibelsToGain(dB);
}

inline float wetGain(float d) noexcept
{
    const float dB = d > 0.5f ? (d - 0.5f) * 6.0f - 3.0f : (d - 0.5f) * 120.0f - 3.0f;
    return decibelsToGain(dB);
}
} // namespace DryWetLaw
