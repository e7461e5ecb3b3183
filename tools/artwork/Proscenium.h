#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The drapery across the top of the stage, alone on a transparent layer. The sun and
// the clouds hang from above and disappear behind it.
juce::Image paintValance();

// The frame: carved wooden pillars left and right, with the drapery over them.
juce::Image paintBorder(const juce::Image& valance);
} // namespace artwork
