#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/VodovuzIredivProcessor.h"
#include "preparation/IRCalculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A prepared processor and helpers to set parameters in their own units.
struct ProcessorFixture
{
    std::unique_ptr<VodovuzIredivAudioProcessor> processor = std::make_unique<VodovuzIredivAudioProcessor>();

    juce::RangedAudioParameter& parameter(const char* id) const
    {
        auto* found = dynamic_cast<juce::RangedAudioParameter*>(processor->getParameter(juce::String(id)));
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    void set(const char* id, float plainValue) const
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    void prepare(double rate = 48000.0, int block = 512, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(set);
        layout.outputBuses.add(set);
        EXPECT_TRUE(processor->setBusesLayout(layout));
        // A pass asked for before the host named a rate (a parameter set first) ends at once with
        // nothing to do; let it, or it may start on the new rate and be superseded by the
        // preparation's own pass half-way, which makes counts of decoded files vary.
        EXPECT_TRUE(processor->getPreparation()->waitUntilIdle(10000));
        processor->prepareToPlay(rate, block);
    }

    template <typename Sample> void process(juce::AudioBuffer<Sample>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }
};

// A deterministic test signal: a few sines with a little noise.
template <typename Sample> juce::AudioBuffer<Sample> makeSignal(int channels, int length, unsigned seed = 1)
{
    juce::AudioBuffer<Sample> buffer(channels, length);
    juce::Random random(static_cast<juce::int64>(seed));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i,
                             static_cast<Sample>(0.3 * std::sin(0.01 * i * (ch + 1)) +
                                                 0.2 * std::sin(0.37 * i + ch) +
                                                 0.05 * (random.nextDouble() - 0.5)));
    return buffer;
}
