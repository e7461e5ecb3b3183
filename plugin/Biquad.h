#pragma once

#include <cmath>

// One second-order section with coefficients already divided by a0.
// Default-constructed it passes its input through unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process(double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Replaces the coefficients and keeps the history, so a running filter
    // changes its response without a click from a reset.
    void setCoefficientsFrom(const Biquad& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    bool hasFiniteState() const noexcept
    {
        return std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
    }

    void resetState() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    // Cookbook high-pass with Q = 0.5.
    static Biquad highPass(double frequency, double sampleRate) noexcept;
    // Cookbook peaking filter; amplitude is 10^(gain dB / 40).
    static Biquad peak(double frequency, double sampleRate, double q, double amplitude) noexcept;
};
