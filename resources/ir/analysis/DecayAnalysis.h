#pragma once

#include "resources/ir/Fft.h"
#include "resources/ir/OctaveBands.h"

#include <cstddef>
#include <vector>

namespace corvalune::ir
{

// Splits responses into the nine octave bands with zero-phase FFT filters whose
// crossovers are as steep as those the responses were made with, so that a slowly
// decaying band does not show up in its faster neighbour. The outer bands end at their
// nominal edges (44 Hz, 22.6 kHz): above the audio band there is only the sample
// format's rounding noise.
class OctaveBandSplitter
{
public:
    OctaveBandSplitter(size_t responseLength, double sampleRate);

    // Band signals of one response, each as long as the response.
    std::vector<std::vector<double>> split(const std::vector<double>& response) const;

private:
    size_t length;
    double sampleRate;
    RealFft fft;
    std::vector<std::vector<double>> bandWeights; // per band, per bin
};

// Schroeder backward integration: the energy still to come at each sample, in dB
// relative to the total energy (0 dB at the start, falling).
std::vector<double> getEnergyDecayCurveDb(const std::vector<double>& signal);

// The same from instantaneous power (squared samples, or several signals' summed squares).
std::vector<double> getEnergyDecayCurveDbFromPower(const std::vector<double>& power);

// Reverberation time from the slope of a straight line fitted to the decay curve
// between -5 and -35 dB, extrapolated to 60 dB (T30). 0 if the curve does not reach -35 dB.
double getT30(const std::vector<double>& decayCurveDb, double sampleRate);

// First index at which a decay curve has fallen to levelDb (the curve's size if never).
size_t findDecayLevel(const std::vector<double>& decayCurveDb, double levelDb);

// Normalised correlation of two signals over [begin, end).
double getCorrelation(const std::vector<double>& a, const std::vector<double>& b, size_t begin, size_t end);

// The octave-band crossover width that analysis and synthesis share, in octaves.
constexpr double analysisBandTransition = 1.0 / 6.0;

} // namespace corvalune::ir
