#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace artwork
{
struct IndexedImage
{
    std::vector<juce::Colour> palette; // at most 256 opaque colours
    std::vector<std::uint8_t> pixels;  // row by row, one palette index each
};

// Median cut over the image's colours, weighted by how often each occurs, so that
// large flat areas keep their colour and only rare edge shades are merged.
IndexedImage quantiseTo256Colours(const juce::Image& image);
} // namespace artwork
