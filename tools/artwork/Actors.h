#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The moving cut-outs of the scene. Each is drawn so that it only ever overlaps what
// it should: the sun and clouds hang on strings from behind the drapery, the eye and
// the hand keep clear of the title and the captions over their whole travel.
juce::Image paintSun();
juce::Image paintLeftCloud();
juce::Image paintRightCloud();
juce::Image paintEye();
juce::Image paintHand();
} // namespace artwork
