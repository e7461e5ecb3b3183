#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace artwork
{
// Fader knobs: the knob's centre is the image's centre, which the editor puts on the
// value's position along the travel.
juce::Image paintVerticalFaderKnob();   // 254 x 324, the input gain fader
juce::Image paintHorizontalFaderKnob(); // 322 x 254, stretch and pre-delay

// The dry/wet knob's film strip: 172 frames of 34710 / 172 rows; frames 10 to 161
// sweep the knob from fully dry to fully wet.
juce::Image paintKnobFilmStrip();
float filmStripAngleDegrees(int frame);

// The pre-EQ switch pointing at preset 0..5 (363 x 369, drawn into a 450 x 450 square).
juce::Image paintSwitchKnob(int preset);

// The output lights: a column of three lamps lit up to litCount (0..3), green first.
juce::Image paintLights(int litCount);

// A preset's label: its name on a small ivory tag, placed inside the 492 x 331 image so
// that, halved and drawn where the editor draws it, it sits where the switch points.
juce::Image paintPresetLabel(int preset, const juce::Font& captionFont);
extern const std::array<const char*, 6> presetLabelTexts;
} // namespace artwork
