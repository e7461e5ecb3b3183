#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace corvalune::render
{
// Turns a value in the parameter's own units (dB, seconds, factor, a choice
// by index or by name) into the normalised value the host sends. The range
// is read from the plug-in's own texts for the ends of the range, so nothing
// here repeats the plug-in's parameter table. Out-of-range or unknown values
// give nothing and a one-line reason.
std::optional<float> normalisedValueFor(juce::AudioProcessorParameter& parameter, const juce::String& value,
                                        juce::String& error);
} // namespace corvalune::render
