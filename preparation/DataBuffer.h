#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// One channel of an impulse response at full scale 1.0, shared by reference counting
// between the preparation thread, the resampler and the agents. Once a second holder
// may see it, it is never modified: every processing step builds a new buffer.
template <typename T> class DataBuffer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataBuffer<T>>;

    DataBuffer() = default;
    explicit DataBuffer(size_t numSamples) : samples(numSamples) {}
    explicit DataBuffer(std::vector<T> initialSamples) : samples(std::move(initialSamples)) {}
    ~DataBuffer() override = default;

    std::vector<T> samples;
};
