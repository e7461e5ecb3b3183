#include "plugin/FeedFilters.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr double minus2dB = 0.8912509381337456;
constexpr double minus8dB = 0.6309573444801932;

void setPair(Biquad (&pair)[2], const Biquad& coefficients) noexcept
{
    pair[0].setCoefficientsFrom(coefficients);
    pair[1].setCoefficientsFrom(coefficients);
}
} // namespace

void FeedFilters::update(double sampleRate, int preset) noexcept
{
    // Before the host names a rate there is nothing meaningful to compute;
    // the filters stay as they are until prepareToPlay.
    if (!(sampleRate > 0.0))
        return;

    setPair(feedHighPass, Biquad::highPass(90.0, sampleRate));
    setPair(feedPeak, Biquad::peak(150.0, sampleRate, 1.0, minus2dB));

    switch (preset)
    {
    case 1:
        setPair(preEqHighPass, Biquad::highPass(100.0, sampleRate));
        break;
    case 2:
        setPair(preEqHighPass, Biquad::highPass(200.0, sampleRate));
        break;
    case 3:
        setPair(preEqHighPass, Biquad::highPass(500.0, sampleRate));
        break;
    case 4:
        setPair(preEqHighPass, Biquad::highPass(40.0, sampleRate));
        setPair(preEqPeak, Biquad::peak(200.0, sampleRate, 2.0, minus8dB));
        break;
    case 5:
        setPair(preEqHighPass, Biquad::highPass(100.0, sampleRate));
        setPair(preEqPeak, Biquad::peak(250.0, sampleRate, 2.0, minus8dB));
        break;
    default:
        break;
    }
}

void FeedFilters::process(int side, double* samples, int n, int preset) noexcept
{
    Biquad& highPass = feedHighPass[side];
    Biquad& peak = feedPeak[side];
    Biquad& presetHighPass = preEqHighPass[side];
    Biquad& presetPeak = preEqPeak[side];
    const bool usePresetHighPass = preset >= 1;
    const bool usePresetPeak = preset == 4 || preset == 5;

    for (int i = 0; i < n; ++i)
    {
        double x = peak.process(highPass.process(samples[i]));
        if (usePresetHighPass)
            x = presetHighPass.process(x);
        if (usePresetPeak)
            x = presetPeak.process(x);
        samples[i] = x;
    }

    // A recursive state that is no longer a number would keep the feed silent
    // or non-finite for good: start the chain again from silence.
    if (!(highPass.hasFiniteState() && peak.hasFiniteState() && presetHighPass.hasFiniteState() &&
          presetPeak.hasFiniteState()))
    {
        for (Biquad* stage : {&highPass, &peak, &presetHighPass, &presetPeak})
            stage->resetState();
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0;
    }
}
