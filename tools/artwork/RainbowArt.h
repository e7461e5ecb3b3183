#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The rainbow, as concentric bands inside the editor's reveal ellipse.
juce::Image paintRainbow();

// The cloud bank in front of the rainbow's left foot, which also carries the title.
juce::Image paintRainbowCover();
} // namespace artwork
