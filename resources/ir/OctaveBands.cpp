#include "resources/ir/OctaveBands.h"

#include <algorithm>
#include <cmath>

namespace corvalune::ir
{

double getOctaveBandCentre(int band)
{
    return 1000.0 * std::exp2(band - 4);
}

const char* getOctaveBandLabel(int band)
{
    static constexpr const char* labels[octaveBandCount] = {"63", "125", "250", "500", "1k",
                                                            "2k", "4k",  "8k",  "16k"};
    return band >= 0 && band < octaveBandCount ? labels[band] : "";
}

double getBandCoordinate(double frequencyHz)
{
    // DC has no place on a log axis; anything below 1 Hz belongs to the lowest band anyway.
    return std::log2(std::max(frequencyHz, 1.0) / 1000.0) + 4.0;
}

double getOctaveBandWeight(int band, double frequencyHz, double transitionOctaves, OuterBands outer)
{
    const double u = getBandCoordinate(frequencyHz);
    const double halfTransition = 0.5 * transitionOctaves;

    auto edgeShare = [&](double distanceBeyondEdge)
    {
        // distanceBeyondEdge < 0: inside the band. Raised cosine, 0.5 on the edge itself,
        // so that the mirrored share of the neighbour completes it to 1.
        if (distanceBeyondEdge <= -halfTransition)
            return 1.0;
        if (distanceBeyondEdge >= halfTransition)
            return 0.0;
        constexpr double pi = 3.14159265358979323846;
        return 0.5 * (1.0 - std::sin(pi * distanceBeyondEdge / transitionOctaves));
    };

    const bool nominal = outer == OuterBands::nominal;
    double weight = 1.0;
    if (band > 0 || nominal)
        weight *= edgeShare((band - 0.5) - u);
    if (band < octaveBandCount - 1 || nominal)
        weight *= edgeShare(u - (band + 0.5));
    return weight;
}

double interpolateAcrossBands(const BandValues& values, double frequencyHz)
{
    const double u = std::clamp(getBandCoordinate(frequencyHz), 0.0, double(octaveBandCount - 1));
    const int lower = std::min(int(u), octaveBandCount - 2);
    const double fraction = u - lower;
    return values[size_t(lower)] + fraction * (values[size_t(lower) + 1] - values[size_t(lower)]);
}

} // namespace corvalune::ir
