#pragma once

#include <juce_core/juce_core.h>

namespace corvalune::render
{
// True when writing to output would replace input: the same path written
// differently ("./in.wav"), a symbolic link to it, or a hard link.
bool isSameFile(const juce::File& input, const juce::File& output);
} // namespace corvalune::render
