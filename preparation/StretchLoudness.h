#pragma once

#include "preparation/ChamberSamples.h"

#include <functional>
#include <vector>

// How loud a chamber sounds when stretch moves its spectrum. A response converted to
// stretch x host rate and scaled by the ratio of the rates keeps its gain as a filter, but
// at frequency f it now has the gain the room had at stretch x f: a stretched room is
// darker, a shrunk one brighter, and a listener hears that as louder or quieter. This
// measures the chamber's spectrum once and gives the correction that keeps the loudness for
// pink noise (K-weighted, through the feed filters) the same at every stretch.
class StretchLoudness
{
public:
    // The power spectrum of the four responses together, at their own rate.
    StretchLoudness(const std::vector<const ChamberSamples*>& responses, double sampleRate);

    // The amplitude factor that brings the chamber stretched by the given factor, played at
    // hostRate, to the loudness it has unstretched; 1 at stretch 1.
    double getCorrection(double stretch, double hostRate) const;

private:
    double getPower(double frequencyHz) const;
    double getLoudness(double stretch, double hostRate, const std::function<double(double)>& feedPower) const;

    std::vector<double> smoothedPower; // one value per point of a log-frequency grid
};
