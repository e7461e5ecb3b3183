/*
 * Measures a chamber's combined power spectrum once and turns it into a gain that keeps the
 * loudness the same under a stretch. The constructor sums the FFT power of all responses, each
 * zero-padded to one power-of-two length. It then averages that power over a twelfth-octave window
 * around each point of a log grid, running from 1 Hz to Nyquist. getPower interpolates the grid.
 * getLoudness sums K-weighting times feed power times chamber power at the stretched frequency.
 * getCorrection compares the stretched loudness with the unstretched one.
 */
#include "preparation/StretchLoudness.h"

#include "engine/AudioFFT.h"
#include "preparation/FeedPowerResponse.h"
#include "resources/ir/Fft.h"
#include "resources/ir/KWeighting.h"

#include <algorithm>
#include <cmath>

namespace
{
// The spectrum is kept on a log grid from 1 Hz, smoothed over a twelfth of an octave,
// fine enough for the slow spectral shapes that decide loudness.
constexpr double lowestFrequency = 1.0;
constexpr double pointsPerOctave = 24.0;
constexpr double smoothingOctaves = 1.0 / 12.0;

double getGridFrequency(size_t point)
{
    return lowestFrequency * std::exp2(static_cast<double>(point) / pointsPerOctave);
}

} // namespace

StretchLoudness::StretchLoudness(const std::vector<const ChamberSamples*>& responses, double sampleRate)
{
    // Starting at 1 keeps the FFT size valid for an empty list or empty responses; the size is
    // never below 4.
    size_t longest = 1;
    for (const auto* response : responses)
        longest = std::max(longest, response->size());
    const size_t fftSize = std::max<size_t>(4, corvalune::ir::RealFft::nextPowerOfTwo(longest));
    audiofft::OouraFFT<double> fft;
    fft.init(fftSize);

    const size_t bins = fftSize / 2 + 1;
    std::vector<double> binPower(bins, 0.0);
    std::vector<double> padded(fftSize), re(bins), im(bins);
    for (const auto* response : responses)
    {
        // padded is reused for every response, so its tail past the copied samples is zeroed each
        // time.
        std::fill(std::copy(response->begin(), response->end(), padded.begin()), padded.end(), 0.0);
        fft.fft(padded.data(), re.data(), im.data());
        for (size_t k = 0; k < bins; ++k)
            binPower[k] += re[k] * re[k] + im[k] * im[k];
    }

    // At 48000 Hz with a 65536-point FFT, a bin is about 0.73 Hz wide and the grid has 350 points,
    // up to just below 24000 Hz.
    const double binWidth = sampleRate / static_cast<double>(fftSize);
    const double nyquist = 0.5 * sampleRate;
    for (size_t point = 0; getGridFrequency(point) < nyquist; ++point)
    {
        const double centre = getGridFrequency(point);
        const double half = std::exp2(0.5 * smoothingOctaves);
        auto first = static_cast<size_t>(std::ceil(centre / half / binWidth));
        auto last = static_cast<size_t>(std::floor(centre * half / binWidth));
        last = std::min(last, binPower.size() - 1);
        // At 1 Hz with 0.73 Hz bins, the window would run from bin 2 to bin 1, so bin lround(1.37)
        // = 1 is used alone.
        if (first > last) // narrower than a bin: the nearest one
            first = last = std::min(static_cast<size_t>(std::lround(centre / binWidth)), binPower.size() - 1);
        double sum = 0.0;
        for (size_t k = first; k <= last; ++k)
            sum += binPower[k];
        smoothedPower.push_back(sum / static_cast<double>(last - first + 1));
    }
}

double StretchLoudness::getPower(double frequencyHz) const
{
    if (smoothedPower.empty())
        return 0.0;
    // Frequencies below 1 Hz clamp to the first point and those past the grid clamp to the last.
    // Between neighbouring points the value is linear in log frequency.
    const double position =
        std::clamp(std::log2(std::max(frequencyHz, lowestFrequency) / lowestFrequency) * pointsPerOctave, 0.0,
                   static_cast<double>(smoothedPower.size() - 1));
    const auto lower = std::min(static_cast<size_t>(position), smoothedPower.size() - 1);
    const auto upper = std::min(lower + 1, smoothedPower.size() - 1);
    const double fraction = position - static_cast<double>(lower);
    return smoothedPower[lower] + fraction * (smoothedPower[upper] - smoothedPower[lower]);
}

double StretchLoudness::getLoudness(double stretch, double hostRate,
                                    const std::function<double(double)>& feedPower) const
{
    // Pink noise has equal power per octave: equal weights on a log grid.
    const double highest = std::min(20000.0, 0.45 * hostRate);
    double loudness = 0.0;
    // Steps of 2^(1/24) match the grid. At 44100 Hz the sum stops at 19845 Hz. The chamber is read
    // at f × stretch, so stretch 2 uses the room's power at 2f.
    for (double f = 20.0; f <= highest; f *= std::exp2(1.0 / pointsPerOctave))
        loudness += corvalune::ir::getKWeightingPower(f, hostRate) * feedPower(f) * getPower(f * stretch);
    return loudness;
}

double StretchLoudness::getCorrection(double stretch, double hostRate) const
{
    // A non-positive or NaN stretch or rate, or exactly 1, skips the measurement.
    if (!(stretch > 0.0) || !(hostRate > 0.0) || stretch == 1.0)
        return 1.0;
    const auto feedPower = getFeedPowerResponse(hostRate);
    const double stretched = getLoudness(stretch, hostRate, feedPower);
    // Loudness is a power, so its square root gives the amplitude: an unstretched loudness four
    // times the stretched one gives 2. Zero stretched loudness gives 1.
    return stretched > 0.0 ? std::sqrt(getLoudness(1.0, hostRate, feedPower) / stretched) : 1.0;
}
