#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace artwork
{
// Every image of the editor, as the resource table holds them.
struct Artwork
{
    juce::Image background, border, wholeForRainbow, rainbow, topWholeForRainbow, holdingElement, faderSlots,
        dial;
    std::array<juce::Image, 6> presetLabels;
    juce::Image wholeForSun, sun, topForSunWhole;
    juce::Image wholeOfLeftCloud, leftCloud, wholeTopCoverLeftCloud;
    juce::Image wholeOfRightCloud, rightCloud, wholeTopCoverRightCloud;
    juce::Image eye, hand;
    std::array<juce::Image, 4> lights;
    juce::Image knobStrip;
    std::array<juce::Image, 6> switchKnobs;
    juce::Image leftFader, middleFader, rightFader, selectionHighlight;
};

struct Fonts
{
    juce::Font title;   // ZebrawoodStd-Regular.ttf
    juce::Font caption; // ConcursoItalian BTN Bold.ttf
};

Artwork paintArtwork(const Fonts& fonts);

// Original file name of each image, in the order of the resource table.
struct NamedImage
{
    const char* fileName;
    const juce::Image* image;
};
std::vector<NamedImage> namedImages(const Artwork& art);
} // namespace artwork
