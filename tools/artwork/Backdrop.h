#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The painted backcloth: sky, hills and meadow, opaque over the whole design space.
// Kept to smooth shapes and vertical gradients so that it packs into a small PNG.
juce::Image paintBackground();

// Scenery in front of the backcloth and behind the rainbow: paper clouds, trees, a village.
juce::Image paintRainbowBackScenery();
} // namespace artwork
