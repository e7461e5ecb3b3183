#include "resources/ir/generator/DiffuseTail.h"

#include "resources/ir/Fft.h"
#include "resources/ir/generator/GaussianNoise.h"
#include "resources/ir/generator/SpectralShape.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Correlation of the sound pressure at two points in a diffuse field.
double getDiffuseFieldCoherence(double frequencyHz, double spacing)
{
    const double kd = 2.0 * pi * frequencyHz * spacing / speedOfSound;
    return kd < 1.0e-9 ? 1.0 : std::sin(kd) / kd;
}
} // namespace

double getTailFadeIn(double secondsAfterOnset, double fadeIn)
{
    if (secondsAfterOnset <= 0.0)
        return 0.0;
    if (secondsAfterOnset >= fadeIn)
        return 1.0;
    return std::sin(0.5 * pi * secondsAfterOnset / fadeIn);
}

double getEarlyFadeOut(double secondsAfterOnset, double fadeIn)
{
    if (secondsAfterOnset <= 0.0)
        return 1.0;
    if (secondsAfterOnset >= fadeIn)
        return 0.0;
    return std::cos(0.5 * pi * secondsAfterOnset / fadeIn);
}

StereoResponse synthesiseDiffuseTail(const ChamberDesign& design, const TailTiming& timing, double level,
                                     uint64_t seed)
{
    const double fs = designSampleRate;
    const size_t frames = size_t(design.frames);
    const RealFft fft(RealFft::nextPowerOfTwo(frames));
    const size_t bins = fft.getSpectrumSize();

    // White spectra whose inverse transforms have unit variance per sample.
    GaussianNoise noise(seed);
    const double binDeviation = std::sqrt(0.5 * double(fft.getSize()));
    auto whiteSpectrum = [&]
    {
        std::vector<RealFft::Complex> s(bins);
        for (size_t k = 1; k + 1 < bins; ++k)
            s[k] = {binDeviation * noise.next(), binDeviation * noise.next()};
        return s;
    };
    const auto common = whiteSpectrum();
    const auto ownLeft = whiteSpectrum();
    const auto ownRight = whiteSpectrum();

    std::vector<RealFft::Complex> outputSpectra[2];
    outputSpectra[0].resize(bins);
    outputSpectra[1].resize(bins);
    for (size_t k = 0; k < bins; ++k)
    {
        const double frequency = double(k) * fs / double(fft.getSize());
        const double shape = getToneMagnitude(design, frequency);
        const double coherence = getDiffuseFieldCoherence(frequency, design.micSpacing);
        const double shared = std::sqrt(std::abs(coherence)), own = std::sqrt(1.0 - std::abs(coherence));
        outputSpectra[0][k] = shape * (shared * common[k] + own * ownLeft[k]);
        outputSpectra[1][k] = shape * ((coherence < 0.0 ? -shared : shared) * common[k] + own * ownRight[k]);
    }

    StereoResponse tail;
    std::vector<double>* outputs[2] = {&tail.left, &tail.right};
    size_t onsets[2];
    for (int channel = 0; channel < 2; ++channel)
    {
        outputs[channel]->assign(frames, 0.0);
        onsets[channel] = std::min(frames, size_t(std::ceil(timing.onset[size_t(channel)] * fs)));
    }

    std::vector<double> bandWeight(bins);
    std::vector<RealFft::Complex> bandSpectrum(bins);
    std::vector<double> bandSignal;
    for (int band = 0; band < octaveBandCount; ++band)
    {
        for (size_t k = 0; k < bins; ++k)
            bandWeight[k] =
                getOctaveBandWeight(band, double(k) * fs / double(fft.getSize()), tailBandTransition);

        const double rt60 = design.rt60[size_t(band)];
        for (int channel = 0; channel < 2; ++channel)
        {
            for (size_t k = 0; k < bins; ++k)
                bandSpectrum[k] = outputSpectra[channel][k] * bandWeight[k];
            fft.inverse(bandSpectrum, bandSignal);

            // -60 dB after rt60 seconds, counted from the onset.
            const double onsetTime = timing.onset[size_t(channel)];
            const double step = std::exp(-6.907755278982137 / (rt60 * fs));
            double envelope =
                std::exp(-6.907755278982137 * (double(onsets[channel]) / fs - onsetTime) / rt60);
            auto& out = *outputs[channel];
            for (size_t n = onsets[channel]; n < frames; ++n)
            {
                out[n] += envelope * bandSignal[n];
                envelope *= step;
            }
        }
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& out = *outputs[channel];
        for (size_t n = 0; n < frames; ++n)
            out[n] *= level * getTailFadeIn(double(n) / fs - timing.onset[size_t(channel)], timing.fadeIn);
    }
    return tail;
}

} // namespace corvalune::ir
