/*
 * Computes the magnitude responses that colour the early reflections: a fixed recording-chain
 * band-pass, the design's tone curve applied over it, and per-band wall reflection factors derived
 * from room geometry and target decay time. makeMinimumPhaseLog turns a per-bin magnitude into a
 * complex log spectrum, so filters combine by addition.
 */
#include "resources/ir/generator/SpectralShape.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

double getRecordingChainMagnitude(double frequencyHz)
{
    const double low = frequencyHz / 22.0, high = frequencyHz / 21000.0;
    // A second-order Butterworth high-pass and a fourth-order Butterworth low-pass. Each is 1/√2
    // at its corner, 22 Hz and 21 kHz.
    const double highPass = low * low / std::sqrt(1.0 + low * low * low * low);
    const double lowPass = 1.0 / std::sqrt(1.0 + std::pow(high, 8.0));
    return highPass * lowPass;
}

double getToneMagnitude(const ChamberDesign& design, double frequencyHz)
{
    return std::pow(10.0, interpolateAcrossBands(design.toneDb, frequencyHz) / 20.0) *
           getRecordingChainMagnitude(frequencyHz);
}

BandValues getWallReflection(const ChamberDesign& design, const RoomGeometry& room)
{
    const double volume = room.width * room.length * room.height;
    const double surface =
        2.0 * (room.width * room.length + room.width * room.height + room.length * room.height);
    BandValues reflection{};
    for (int b = 0; b < octaveBandCount; ++b)
        reflection[size_t(b)] = std::exp(-0.0805 * volume / (surface * design.rt60[size_t(b)]));
    return reflection;
}

std::vector<RealFft::Complex> makeMinimumPhaseLog(const std::vector<double>& magnitude, const RealFft& fft)
{
    // Real cepstrum of log|H|, folded onto positive quefrencies, back to a spectrum.
    std::vector<RealFft::Complex> logMagnitude(fft.getSpectrumSize());
    for (size_t k = 0; k < logMagnitude.size(); ++k)
        logMagnitude[k] = std::log(std::max(magnitude[k], 1.0e-7));

    std::vector<double> cepstrum;
    fft.inverse(logMagnitude, cepstrum);
    const size_t half = fft.getSize() / 2;
    // Doubling quefrencies 1..half-1, keeping 0 and half, and zeroing the rest makes the cepstrum
    // causal. Its transform is log|H| plus i times the minimum phase.
    for (size_t n = 1; n < half; ++n)
        cepstrum[n] *= 2.0;
    for (size_t n = half + 1; n < cepstrum.size(); ++n)
        cepstrum[n] = 0.0;

    std::vector<RealFft::Complex> result;
    fft.forward(cepstrum, result);
    return result;
}

} // namespace corvalune::ir
