/*
 * Builds one input's diffuse tail at two outputs. Three white Gaussian spectra are drawn, one
 * shared and one per output. Each bin mixes them by the diffuse-field coherence for the microphone
 * spacing and scales them by the chamber's tone. The result becomes stationary noise, which
 * overlapping short-time segments then make decay at a rate per bin taken from DecayProfile,
 * counted from each output's onset. Last, each output is scaled by level and faded in. The fade-in
 * and fade-out helpers are complementary, so a cross from early reflections to the tail keeps
 * constant power.
 */
#include "resources/ir/generator/DiffuseTail.h"

#include "resources/ir/Fft.h"
#include "resources/ir/generator/DecayProfile.h"
#include "resources/ir/generator/GaussianNoise.h"
#include "resources/ir/generator/SpectralShape.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Short-time spectra of the decay: segments of decaySegment samples, Hann-windowed, every
// quarter segment, each filtered (zero-padded, so linearly) by the decay reached at its centre.
constexpr size_t decaySegment = 4096;
// 1024 samples, about 10.7 ms at 96 kHz.
constexpr size_t decayHop = decaySegment / 4;

// Stationary noise made to decay with a reverberation time that varies smoothly with
// frequency: -60 dB after RT(f) seconds from the onset, held at 0 dB before it.
std::vector<double> applyDecay(const std::vector<double>& noise, const DecayProfile& decay, double onset)
{
    const double fs = designSampleRate;
    // Twice the segment length leaves room for the filter's spread on both sides without circular
    // wrap.
    const RealFft fft(2 * decaySegment);
    const size_t bins = fft.getSpectrumSize();

    // Per bin: the decay per hop, as a factor.
    std::vector<double> decayPerHop(bins);
    std::vector<double> decayRate(bins);
    for (size_t k = 0; k < bins; ++k)
    {
        const double frequency = double(k) * fs / double(fft.getSize());
        // ln(1000): the amplitude falls by 60 dB in RT seconds. For RT 2 s at 96 kHz, each hop
        // multiplies the gain by about 0.964.
        decayRate[k] = 6.907755278982137 / decay.getReverberationTime(frequency);
        decayPerHop[k] = std::exp(-decayRate[k] * double(decayHop) / fs);
    }

    std::vector<double> window(decaySegment);
    for (size_t n = 0; n < decaySegment; ++n)
        window[n] = 0.5 - 0.5 * std::cos(2.0 * pi * double(n) / double(decaySegment));
    // Periodic Hann windows a quarter apart add up to 2.
    constexpr double overlapGain = 2.0;

    const auto frames = long(noise.size());
    std::vector<double> output(noise.size(), 0.0), segment(fft.getSize()), filtered;
    std::vector<RealFft::Complex> spectrum;
    std::vector<double> gain(bins, 1.0);
    bool decaying = false;
    // Starting a whole segment early and running past the end keeps every output sample under four
    // windows.
    for (long start = -long(decaySegment); start < frames; start += long(decayHop))
    {
        const double centre = (double(start) + 0.5 * double(decaySegment)) / fs - onset;
        if (centre > 0.0)
        {
            for (size_t k = 0; k < bins; ++k)
                gain[k] = decaying ? gain[k] * decayPerHop[k] : std::exp(-decayRate[k] * centre);
            decaying = true;
        }

        std::fill(segment.begin(), segment.end(), 0.0);
        for (size_t n = 0; n < decaySegment; ++n)
        {
            const long index = start + long(n);
            if (index >= 0 && index < frames)
                segment[n] = window[n] * noise[size_t(index)];
        }
        fft.forward(segment, spectrum);
        for (size_t k = 0; k < bins; ++k)
            spectrum[k] *= gain[k] / overlapGain;
        fft.inverse(spectrum, filtered);

        // The filters are zero-phase: what lands in the last quarter belongs before the start.
        for (size_t n = 0; n < filtered.size(); ++n)
        {
            // Points from one and a half segments onward are taken as negative offsets, counted
            // back from the buffer's end.
            const long offset = n < 3 * decaySegment / 2 ? long(n) : long(n) - long(filtered.size());
            const long index = start + offset;
            if (index >= 0 && index < frames)
                output[size_t(index)] += filtered[n];
        }
    }
    return output;
}

// Correlation of the sound pressure at two points in a diffuse field.
double getDiffuseFieldCoherence(double frequencyHz, double spacing)
{
    const double kd = 2.0 * pi * frequencyHz * spacing / speedOfSound;
    // sin(kd)/kd: it first reaches zero at kd = pi, a spacing of half a wavelength, and turns
    // negative beyond. Tiny kd returns the limit 1 instead of 0/0.
    return kd < 1.0e-9 ? 1.0 : std::sin(kd) / kd;
}
} // namespace

double getTailFadeIn(double secondsAfterOnset, double fadeIn)
{
    // The first two tests cover every case when fadeIn is zero or negative, so the division below
    // never sees zero.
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
        // The DC and Nyquist bins stay zero, so the noise carries no offset.
        for (size_t k = 1; k + 1 < bins; ++k)
            s[k] = {binDeviation * noise.next(), binDeviation * noise.next()};
        return s;
    };
    // All draws come from one seed in a fixed order, so a given seed always yields the same tail.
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
        // shared² + own² = 1, so each output keeps the tone's power. Inverting the right output's
        // shared part for negative coherence makes their correlation equal the coherence, sign
        // included.
        const double shared = std::sqrt(std::abs(coherence)), own = std::sqrt(1.0 - std::abs(coherence));
        outputSpectra[0][k] = shape * (shared * common[k] + own * ownLeft[k]);
        outputSpectra[1][k] = shape * ((coherence < 0.0 ? -shared : shared) * common[k] + own * ownRight[k]);
    }

    StereoResponse tail;
    std::vector<double>* outputs[2] = {&tail.left, &tail.right};
    const DecayProfile decay(design);
    std::vector<double> stationary;
    for (int channel = 0; channel < 2; ++channel)
    {
        fft.inverse(outputSpectra[channel], stationary);
        // Trims the power-of-two transform back to the design length.
        stationary.resize(frames);
        *outputs[channel] = applyDecay(stationary, decay, timing.onset[size_t(channel)]);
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
