#pragma once

#include <juce_graphics/juce_graphics.h>

// Small drawing helpers shared by the painters: soft shadows and card cut-outs.
namespace artwork
{
juce::Image makeLayer(int width, int height);

// Blurs a single-channel or ARGB image in place with three box passes (close to Gaussian).
void blurImage(juce::Image& image, int radius);

// Paints the path's silhouette, offset and blurred, in the given colour.
void drawSoftShadow(juce::Graphics& g, const juce::Path& path, juce::Point<float> offset, int blurRadius,
                    juce::Colour colour);

// A piece of painted card: soft shadow below, the fill, a thin darker edge.
struct Cutout
{
    juce::FillType fill;
    juce::Colour edge = juce::Colours::transparentBlack;
    float edgeWidth = 0.0f;
    juce::Point<float> shadowOffset{6.0f, 8.0f};
    int shadowBlur = 8;
    juce::Colour shadow = juce::Colours::black.withAlpha(0.28f);
};
void drawCutout(juce::Graphics& g, const juce::Path& path, const Cutout& style);

// A puffy cloud: the union of circles along a flat bottom inside the area.
juce::Path makeCloudPath(juce::Rectangle<float> area, int seed);

// Paints only inside the path (highlights and shades on a shape).
void fillWithin(juce::Graphics& g, const juce::Path& clip, const juce::Path& shape, juce::FillType fill);
} // namespace artwork
