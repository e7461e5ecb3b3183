#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace corvalune::render
{
struct Input
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// Reads an audio file whole. Refuses, with a one-line reason, what cannot be
// read correctly (sample formats the reader would turn into noise or silence,
// channel counts the plug-in does not take). A file shorter than its header
// announces is read as far as it goes, and warning says so; the header's claim
// never decides how much memory is taken.
juce::String readInput(const juce::String& path, Input& input, juce::String& warning);
} // namespace corvalune::render
