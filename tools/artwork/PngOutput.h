#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// An 8-bit RGBA PNG of the image (JUCE writes colour type 6 for ARGB images).
juce::MemoryBlock encodePng(const juce::Image& image);

// A palette PNG (colour type 3, no transparency) of an opaque image, its colours cut
// down to 256 by median cut, without dithering; for the size-bound background.
juce::MemoryBlock encodeIndexedPng(const juce::Image& image);

// Grows a PNG to exactly targetBytes with a private ancillary chunk ahead of IEND,
// which decoders skip. False if the PNG is already too large.
bool padPngTo(juce::MemoryBlock& png, size_t targetBytes);

bool writeFile(const juce::File& file, const juce::MemoryBlock& data);
} // namespace artwork
