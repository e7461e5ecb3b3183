#pragma once

#include "Contender.h"

#include <cstddef>
#include <string>
#include <vector>

namespace bench
{

// Four decorrelated noise responses under an exponential decay of 60 dB over their length.
TrueStereoResponse makeDecayingResponse(double seconds, double sampleRate, unsigned seed);

// Stereo noise of `length` samples in both precisions, with room for the outputs.
StereoStream makeStream(size_t length, unsigned seed);

// A host's sequence of block sizes over `length` samples.
struct HostBlocks
{
    std::string name;
    size_t maxBlock = 0;
    bool fixed = true;
    std::vector<size_t> calls;
};
HostBlocks fixedHostBlocks(size_t block, size_t length);
// Every call between 1 and maxBlock samples, drawn at random (the same sequence for everyone).
HostBlocks jitteryHostBlocks(size_t maxBlock, size_t length, unsigned seed);

// The true-stereo output at a spread of positions, summed directly in long double.
class ExactReference
{
public:
    ExactReference(const TrueStereoResponse& response, const StereoStream& stream, size_t positionCount);
    // Largest |output - exact| over the positions, relative to the largest exact value; the output
    // is read `latency` samples later, among the first `processed` samples.
    double maxRelativeError(const StereoStream& stream, bool singlePrecision, size_t latency,
                            size_t processed) const;

private:
    std::vector<size_t> positions;
    std::vector<double> exact[2];
    double peak = 0;
};

} // namespace bench
