#pragma once

// A gain that moves towards its target by at most maxStep per sample.
struct GainRamp
{
    float target = 1.0f;
    float current = 1.0f;
    float maxStep = 0.01f;

    struct Segment
    {
        float start;
        float end;
    };

    // Jumps to a gain without ramping, as at the start of playback.
    void reset(float gain) noexcept
    {
        target = gain;
        current = gain;
    }

    // Advances the ramp over a block of n samples and returns the gains at the
    // block's start and end; sample i gets start + i * (end - start) / n.
    Segment advance(float gain, int n) noexcept;

    // Advances the ramp and applies it to the given channels.
    void apply(float gain, double* const* channels, int numChannels, int n) noexcept;
};
