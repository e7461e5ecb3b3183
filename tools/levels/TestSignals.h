#pragma once

#include <cstdint>
#include <vector>

namespace corvalune::levels
{
// Pink noise band-limited to 20 Hz .. 20 kHz: equal energy per octave, built in the
// frequency domain with a flat magnitude envelope and random phases, so its spectrum
// holds no random dips. length is rounded up to a power of two; RMS is rmsLevel.
std::vector<double> makePinkNoise(double sampleRate, double seconds, uint64_t seed, double rmsLevel = 0.1);

// The energy of a signal after K-weighting (ITU-R BS.1770) at its sample rate. Ratios of
// these energies, in dB, are loudness differences in LU for steady signals.
double getKWeightedEnergy(const std::vector<double>& signal, double sampleRate);

double getEnergy(const std::vector<double>& signal);
} // namespace corvalune::levels
