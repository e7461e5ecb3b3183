#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Decodes a PNG resource one row at a time, so that a piece of a large layer, or a
// layer blended into another image, never needs the whole layer in memory. Rows come
// top to bottom as premultiplied pixels; decoding stops after endRow.
namespace pngrows
{
using RowHandler = std::function<void(int y, const juce::PixelARGB* row, int width)>;

// False when the data is not a readable PNG. A stream that breaks off part-way hands
// over the rows read so far.
bool forEachRow(const void* data, size_t size, int endRow, const RowHandler& handler);

// The rectangle of a PNG resource as an image of its own; empty when unreadable.
juce::Image readPiece(const char* resourceName, juce::Rectangle<int> area);

// Draws a PNG resource at (0, 0) of each target, over what is there, each target
// standing for the layer rectangle it covers.
struct BlendTarget
{
    juce::Image image;
    juce::Point<int> origin; // where the target's (0, 0) lies in the layer
};
bool blendOnto(const char* resourceName, std::initializer_list<BlendTarget> targets);
} // namespace pngrows
