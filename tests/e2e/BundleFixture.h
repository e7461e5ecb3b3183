#pragma once

#include "host/HeadlessHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

// The built Corvalune.vst3, loaded the way a DAW loads it.
inline juce::File builtBundle()
{
    return juce::File(CORVALUNE_BUNDLE_PATH);
}

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin(double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto loaded = corvalune::host::loadPlugin(builtBundle(), rate, block, error);
    EXPECT_NE(loaded.instance, nullptr) << error;
    return std::move(loaded.instance);
}

inline juce::AudioProcessorParameter& hostParameter(juce::AudioProcessor& plugin, const char* id)
{
    auto* p = corvalune::host::findParameter(plugin, id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

// A loaded plug-in with a mono or stereo layout, the given precision and mode, prepared; null
// when it cannot be loaded or refuses the layout.
inline std::unique_ptr<juce::AudioPluginInstance>
preparedPlugin(int channels, bool offline, double rate, int block,
               juce::AudioProcessor::ProcessingPrecision precision = juce::AudioProcessor::doublePrecision)
{
    auto plugin = loadBuiltPlugin(rate, block);
    if (plugin == nullptr)
        return plugin;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    const bool accepted = plugin->setBusesLayout(layout);
    EXPECT_TRUE(accepted) << set.getDescription();
    if (!accepted)
        return nullptr;
    plugin->setProcessingPrecision(precision);
    plugin->setNonRealtime(offline);
    plugin->prepareToPlay(rate, block);
    return plugin;
}
