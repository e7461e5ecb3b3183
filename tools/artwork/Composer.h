#pragma once

#include "Artwork.h"

namespace artwork
{
// The parts of the composed picture that no control moves (no rainbow, no text).
juce::Image composeUnchangingScenery(const Artwork& art);

// What the editor shows for a set of control values, composed in the editor's order
// and at its positions, for looking at the artwork as a whole.
struct EditorState
{
    float dryWet = 0.5f;      // 0 dry .. 1 wet
    float preDelayMs = 0.0f;  // 0 .. 1000
    float stretch = 1.0f;     // 0.1 .. 2.0
    float inputDb = 0.0f;     // -20 .. 6
    int preset = 0;           // 0 .. 5
    float outputDb = -200.0f; // for the lights
    juce::String chamberName = "Beautiful Smooth Chamber";
};
juce::Image composeEditor(const Artwork& art, const Fonts& fonts, const EditorState& state);
} // namespace artwork
