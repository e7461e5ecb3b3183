#include "resources/ir/generator/DecayProfile.h"

#include "resources/ir/OctaveBands.h"
#include "resources/ir/generator/DiffuseTail.h"
#include "resources/ir/generator/SpectralShape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvalune::ir
{

namespace
{
constexpr int calibrationRounds = 30;
constexpr double pointsPerOctave = 96.0;
constexpr double lowestFrequency = 10.0, highestFrequency = 48000.0;

// Linear along the band axis between the centres, and on to the outer bands' edges with the
// slope of the nearest segment, so that an outer band's decay rate is centred on its design
// value as the inner bands' are; held beyond.
double interpolateRate(const BandValues& nodes, double frequencyHz)
{
    const double u = std::clamp(getBandCoordinate(frequencyHz), -0.5, octaveBandCount - 0.5);
    const int lower = std::clamp(int(std::floor(u)), 0, octaveBandCount - 2);
    const double low = 1.0 / nodes[size_t(lower)], high = 1.0 / nodes[size_t(lower) + 1];
    const double rate = low + (u - lower) * (high - low);
    return std::max(rate, 0.5 * std::min(low, high));
}

// T30 from a least-squares line between -5 and -35 dB of a decay curve sampled every dt.
double fitT30(const std::vector<double>& curveDb, double dt)
{
    double sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0, count = 0.0;
    for (size_t n = 0; n < curveDb.size(); ++n)
    {
        if (curveDb[n] > -5.0)
            continue;
        if (curveDb[n] <= -35.0)
            break;
        const double t = double(n) * dt;
        sumT += t;
        sumL += curveDb[n];
        sumTT += t * t;
        sumTL += t * curveDb[n];
        count += 1.0;
    }
    const double slope = (count * sumTL - sumT * sumL) / (count * sumTT - sumT * sumT);
    return -60.0 / slope;
}
} // namespace

DecayProfile::DecayProfile(const ChamberDesign& chamberDesign)
    : design(chamberDesign), nodes(chamberDesign.rt60)
{
    // Fixed-point iteration: each centre value moves by the ratio of the designed to the
    // expected band T30. Neighbours interact weakly, so this converges in a few rounds.
    for (int round = 0; round < calibrationRounds; ++round)
    {
        const BandValues expected = computeExpectedT30(nodes);
        for (size_t b = 0; b < nodes.size(); ++b)
            nodes[b] *= design.rt60[b] / expected[b];
    }
}

double DecayProfile::getReverberationTime(double frequencyHz) const
{
    return 1.0 / interpolateRate(nodes, frequencyHz);
}

BandValues DecayProfile::getExpectedT30() const
{
    return computeExpectedT30(nodes);
}

BandValues DecayProfile::computeExpectedT30(const BandValues& centres) const
{
    // Frequencies on a log grid, each standing for the FFT bins near it (density ~ f).
    std::vector<double> power, rate;
    std::vector<BandValues> share;
    const double step = std::exp2(1.0 / pointsPerOctave);
    for (double f = lowestFrequency; f < highestFrequency; f *= step)
    {
        const double tone = getToneMagnitude(design, f);
        power.push_back(tone * tone * f);
        rate.push_back(2.0 * 6.907755278982137 * interpolateRate(centres, f)); // energy decay per second
        BandValues weights{};
        for (int b = 0; b < octaveBandCount; ++b)
        {
            const double w = getOctaveBandWeight(b, f, tailBandTransition, OuterBands::nominal);
            weights[size_t(b)] = w * w;
        }
        share.push_back(weights);
    }

    BandValues result{};
    for (int b = 0; b < octaveBandCount; ++b)
    {
        // Schroeder integral of the band's mean energy: sum of p e^(-r t) / r.
        std::vector<size_t> inBand;
        for (size_t i = 0; i < power.size(); ++i)
            if (share[i][size_t(b)] > 0.0)
                inBand.push_back(i);

        const double dt = design.rt60[size_t(b)] / 1000.0;
        std::vector<double> curve;
        double total = 0.0;
        for (size_t i : inBand)
            total += share[i][size_t(b)] * power[i] / rate[i];
        for (double t = 0.0;; t += dt)
        {
            double remaining = 0.0;
            for (size_t i : inBand)
                remaining += share[i][size_t(b)] * power[i] * std::exp(-rate[i] * t) / rate[i];
            curve.push_back(10.0 * std::log10(remaining / total));
            if (curve.back() <= -36.0)
                break;
        }
        result[size_t(b)] = fitT30(curve, dt);
    }
    return result;
}

} // namespace corvalune::ir
