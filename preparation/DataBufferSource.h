#pragma once

#include "preparation/DataBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>

// Plays one impulse-response buffer as a juce::AudioSource, so that the framework's resampler
// can pull it. Channel 0 carries the samples, every other channel silence; past the end the
// source delivers silence and never loops. It holds a reference to the caller's pointer, not a
// reference count of its own: the caller keeps the buffer alive while the source exists.
template <typename T> class DataBufferSource : public juce::AudioSource
{
public:
    explicit DataBufferSource(const typename DataBuffer<T>::Ptr& bufferToPlay) : buffer(bufferToPlay) {}
    ~DataBufferSource() override = default;

    void prepareToPlay(int /*samplesPerBlockExpected*/, double /*sampleRate*/) override { position = 0; }
    void releaseResources() override { position = 0; }

    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        const int64_t size = buffer != nullptr ? static_cast<int64_t>(buffer->samples.size()) : 0;
        const int64_t available = std::max<int64_t>(0, size - position);
        const int count = static_cast<int>(std::min<int64_t>(std::max(info.numSamples, 0), available));
        auto& output = *info.buffer;

        if (count > 0 && output.getNumChannels() > 0)
        {
            auto* destination = output.getWritePointer(0, info.startSample);
            const T* source = buffer->samples.data() + position;
            for (int i = 0; i < count; ++i)
                destination[i] = static_cast<float>(source[i]);
        }

        for (int channel = 1; channel < output.getNumChannels(); ++channel)
            output.clear(channel, info.startSample, count);

        if (info.numSamples > count)
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.clear(channel, info.startSample + count, info.numSamples - count);

        position += count;
    }

private:
    const typename DataBuffer<T>::Ptr& buffer;
    int64_t position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataBufferSource)
};
