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
