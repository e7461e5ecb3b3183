/*
 * Designs and runs a chain of biquads over one side's samples, in place. The chain is a fixed 90
 * Hz high-pass and a 150 Hz cut of 2 dB, then, depending on the preset, a further high-pass and,
 * for presets 4 and 5, a 200 or 250 Hz cut of 8 dB. update builds a design and hands it to
 * designs. Each process call first takes up the design read from there for its side, keeping the
 * filter history, then filters the block.
 */
#include "plugin/FeedFilters.h"

#include <cmath>
#include <initializer_list>

namespace
{
// These are peak amplitudes in the 10^(gain dB / 40) form that Biquad::peak expects, for -2 dB and
// -8 dB.
constexpr double minus2dB = 0.8912509381337456;
constexpr double minus8dB = 0.6309573444801932;

bool usesPresetHighPass(int preset) noexcept
{
    // Any preset above 0 counts. This includes presets past 5, which the switch in design leaves
    // with the default pass-through coefficients, so that stage then leaves the signal unchanged.
    return preset >= 1;
}

bool usesPresetPeak(int preset) noexcept
{
    return preset == 4 || preset == 5;
}
} // namespace

FeedFilters::Design FeedFilters::design(double sampleRate, int preset) noexcept
{
    Design d;
    // The negated test also rejects NaN. An invalid design is never written, so the filters keep
    // the last valid one.
    if (!(sampleRate > 0.0))
        return d;

    d.valid = true;
    d.preset = preset;
    d.feedHighPass = Biquad::highPass(90.0, sampleRate);
    d.feedPeak = Biquad::peak(150.0, sampleRate, 1.0, minus2dB);

    switch (preset)
    {
    case 1:
        d.preEqHighPass = Biquad::highPass(100.0, sampleRate);
        break;
    case 2:
        d.preEqHighPass = Biquad::highPass(200.0, sampleRate);
        break;
    case 3:
        d.preEqHighPass = Biquad::highPass(500.0, sampleRate);
        break;
    case 4:
        d.preEqHighPass = Biquad::highPass(40.0, sampleRate);
        d.preEqPeak = Biquad::peak(200.0, sampleRate, 2.0, minus8dB);
        break;
    case 5:
        d.preEqHighPass = Biquad::highPass(100.0, sampleRate);
        d.preEqPeak = Biquad::peak(250.0, sampleRate, 2.0, minus8dB);
        break;
    default:
        break;
    }
    return d;
}

void FeedFilters::update(double sampleRate, int preset)
{
    const auto d = design(sampleRate, preset);
    if (d.valid)
        designs.write(d);
}

void FeedFilters::takeUp(int side, const Design& d) noexcept
{
    if (!d.valid)
        return;
    activePreset = d.preset;
    feedHighPass[side].setCoefficientsFrom(d.feedHighPass);
    feedPeak[side].setCoefficientsFrom(d.feedPeak);
    // A stage the preset leaves out keeps its coefficients and history, as if
    // it had only been switched off.
    if (usesPresetHighPass(d.preset))
        preEqHighPass[side].setCoefficientsFrom(d.preEqHighPass);
    if (usesPresetPeak(d.preset))
        preEqPeak[side].setCoefficientsFrom(d.preEqPeak);
}

void FeedFilters::process(int side, double* samples, int n) noexcept
{
    takeUp(side, designs.read());

    Biquad& highPass = feedHighPass[side];
    Biquad& peak = feedPeak[side];
    Biquad& presetHighPass = preEqHighPass[side];
    Biquad& presetPeak = preEqPeak[side];
    const bool usePresetHighPass = usesPresetHighPass(activePreset);
    const bool usePresetPeak = usesPresetPeak(activePreset);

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
        // Finite samples of this block are kept; only the non-finite ones become silence.
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0;
    }
}
