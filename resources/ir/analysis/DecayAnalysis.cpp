/*
 * Implements the band splitting and decay measurements declared alongside. OctaveBandSplitter
 * works out per-bin octave weights once for a fixed response length and rate. split then filters
 * any number of responses of that length: it multiplies each spectrum by each band's weights and
 * transforms back. The energy-decay functions turn a signal, or summed power, into a
 * backward-integrated curve in dB, and findDecayLevel and getT30 read that curve. getCorrelation
 * stands apart from the rest.
 */
#include "resources/ir/analysis/DecayAnalysis.h"

#include "resources/ir/Fft.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

// The FFT holds the response plus 0.3 s, rounded up to a power of two: 96000 samples at 48 kHz
// give 110400, so 131072 points.
OctaveBandSplitter::OctaveBandSplitter(size_t responseLength, double rate)
    // Padding keeps the filters' ringing before time zero from wrapping onto the end.
    : length(responseLength), sampleRate(rate), fft(RealFft::nextPowerOfTwo(length + size_t(0.3 * rate)))
{
    bandWeights.assign(octaveBandCount, std::vector<double>(fft.getSpectrumSize()));
    for (size_t k = 0; k < fft.getSpectrumSize(); ++k)
    {
        const double frequency = double(k) * sampleRate / double(fft.getSize());
        for (int band = 0; band < octaveBandCount; ++band)
            bandWeights[size_t(band)][k] =
                getOctaveBandWeight(band, frequency, analysisBandTransition, OuterBands::nominal);
    }
}

std::vector<std::vector<double>> OctaveBandSplitter::split(const std::vector<double>& response) const
{
    std::vector<RealFft::Complex> spectrum, bandSpectrum(fft.getSpectrumSize());
    fft.forward(response, spectrum);

    std::vector<std::vector<double>> bands(octaveBandCount);
    std::vector<double> signal;
    for (int band = 0; band < octaveBandCount; ++band)
    {
        const auto& weights = bandWeights[size_t(band)];
        for (size_t k = 0; k < spectrum.size(); ++k)
            bandSpectrum[k] = spectrum[k] * weights[k];
        fft.inverse(bandSpectrum, signal);
        // Cutting back to the response length drops the padding, which is where the pre-ringing
        // wrapped around to.
        bands[size_t(band)].assign(signal.begin(), signal.begin() + long(std::min(length, signal.size())));
    }
    return bands;
}

std::vector<double> getEnergyDecayCurveDb(const std::vector<double>& signal)
{
    std::vector<double> power(signal.size());
    for (size_t n = 0; n < signal.size(); ++n)
        power[n] = signal[n] * signal[n];
    return getEnergyDecayCurveDbFromPower(power);
}

std::vector<double> getEnergyDecayCurveDbFromPower(const std::vector<double>& power)
{
    std::vector<double> curve(power.size());
    double remaining = 0.0;
    // Counts down from size - 1 to 0, so an empty input simply skips the loop.
    for (size_t n = power.size(); n-- > 0;)
    {
        remaining += power[n];
        curve[n] = remaining;
    }
    // An all-zero input, and every sample after the last nonzero one, gets -400 dB: finite, and
    // below any level searched for.
    const double total = curve.empty() ? 0.0 : curve.front();
    for (auto& value : curve)
        value = total > 0.0 && value > 0.0 ? 10.0 * std::log10(value / total) : -400.0;
    return curve;
}

size_t findDecayLevel(const std::vector<double>& decayCurveDb, double levelDb)
{
    for (size_t n = 0; n < decayCurveDb.size(); ++n)
        if (decayCurveDb[n] <= levelDb)
            return n;
    return decayCurveDb.size();
}

double getT30(const std::vector<double>& decayCurveDb, double sampleRate)
{
    const size_t begin = findDecayLevel(decayCurveDb, -5.0);
    const size_t end = findDecayLevel(decayCurveDb, -35.0);
    // Also rejects fits of fewer than two samples, where the denominator would vanish.
    if (end >= decayCurveDb.size() || end <= begin + 1)
        return 0.0;

    // Least-squares line through the curve between the two levels.
    double sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    const double count = double(end - begin);
    for (size_t n = begin; n < end; ++n)
    {
        // Time counts from begin; the offset leaves the slope unchanged.
        const double t = double(n - begin) / sampleRate;
        sumT += t;
        sumL += decayCurveDb[n];
        sumTT += t * t;
        sumTL += t * decayCurveDb[n];
    }
    const double slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT);
    // A slope of -120 dB/s gives 0.5 s; a flat or rising fit gives 0.
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

double getCorrelation(const std::vector<double>& a, const std::vector<double>& b, size_t begin, size_t end)
{
    // Only end is clamped; if begin is not below it, the sums stay zero and the result is 0.
    end = std::min({end, a.size(), b.size()});
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t n = begin; n < end; ++n)
    {
        ab += a[n] * b[n];
        aa += a[n] * a[n];
        bb += b[n] * b[n];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace corvalune::ir
