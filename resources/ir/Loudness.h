#pragma once

#include "resources/ir/StereoResponse.h"

#include <functional>
#include <vector>

namespace corvalune::ir
{

// Power gain of a response for pink noise band-limited to 20 Hz .. 20 kHz: the output
// power over the input power. Pink weighting stands in for programme material, whose
// energy per octave is roughly even.
double getPinkNoiseGain(const std::vector<double>& response, double sampleRate);

class RealFft;
// The same with a transform of at least the response's length, to share between calls.
double getPinkNoiseGain(const std::vector<double>& response, double sampleRate, const RealFft& fft);

// A chamber's loudness at full wet against the dry signal, for uncorrelated stereo pink
// noise in: the mean over both outputs of the output power over the input power per
// channel. 1 (0 dB) is as loud as dry.
double getChamberPinkGain(const ChamberResponse& chamber, double sampleRate);

// The same for a mono source feeding both inputs (a centre-panned signal).
double getChamberMonoPinkGain(const ChamberResponse& chamber, double sampleRate);

// A chamber's loudness at full wet against the dry signal as a listener judges it: uncorrelated
// stereo pink noise (20 Hz .. 20 kHz) reaches the responses through a feed path whose power
// response is feedPower(f), and input and output are K-weighted (ITU-R BS.1770) as at
// listeningRate. The mean over both outputs of the output power over the input power per
// channel: 1 (0 LU) is as loud as dry.
double getChamberLoudnessGain(const ChamberResponse& chamber, double sampleRate,
                              const std::function<double(double)>& feedPower, double listeningRate = 48000.0);

} // namespace corvalune::ir
