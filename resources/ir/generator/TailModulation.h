#pragma once

#include <vector>

namespace corvalune::ir
{

// Reads the signal through a delay that swings slowly by +/- depth seconds at rateHz,
// as the modulated delay lines of a digital reverberator do: the tail drifts gently in
// pitch instead of standing still. Band-limited interpolation keeps it clean.
std::vector<double> applySwingingDelay(const std::vector<double>& signal, double sampleRate, double depth,
                                       double rateHz, double phase);

} // namespace corvalune::ir
