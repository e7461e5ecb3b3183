#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
// The front board of the stage with the stretch and pre-delay slots, and the gain slot
// in the left pillar; each slot runs exactly under its fader knob's travel.
juce::Image paintFaderSlots();

// The dial plate under the dry/wet knob and the plaque under the pre-EQ switch, with
// ticks at the positions the knobs point to, and tags behind the Dry and Wet captions.
juce::Image paintDial(const juce::Font& captionFont);

// The scroll that holds the chamber chooser: a rod (the header, composed separately)
// and the parchment below it, which the chooser shows as its face and list.
juce::Image paintHoldingElement();

// A translucent bar for a selected list row.
juce::Image paintSelectionHighlight();
} // namespace artwork
