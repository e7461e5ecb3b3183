/*
 * Holds the named colours of the artwork, grouped as sky and landscape, stage velvet and brass,
 * wood, ivory, parchment and ink, then card, cloud, sun and string. Light and dark variants come
 * in sets that painters use as gradient ends, as Controls.cpp does with ivory and ivoryShade or
 * goldLight and goldDark.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the illustration: a toy theatre of painted card, warm wood and brass.
namespace artwork::palette
{
inline const juce::Colour skyTop{0xff5b8cc6};
inline const juce::Colour skyMiddle{0xff9fc6e6};
inline const juce::Colour skyHorizon{0xfff6e4c2};
inline const juce::Colour farHills{0xff9bb7b4};
inline const juce::Colour nearHills{0xff86ad8c};
inline const juce::Colour meadow{0xff9cc07a};
inline const juce::Colour stageFloor{0xffb07a4a};

inline const juce::Colour velvet{0xff9a2f2f};
inline const juce::Colour velvetDark{0xff6a1c20};
inline const juce::Colour velvetLight{0xffc24a3e};
// gold is the middle of the brass set; Controls.cpp darkens it for the outer end of the knob cap's
// gradient.
inline const juce::Colour gold{0xffd9a441};
inline const juce::Colour goldLight{0xfff4d98b};
inline const juce::Colour goldDark{0xff8a6322};

inline const juce::Colour wood{0xff7a4e2d};
inline const juce::Colour woodLight{0xffa8723f};
inline const juce::Colour woodDark{0xff4a2c18};
inline const juce::Colour ivory{0xfff6ecd4};
inline const juce::Colour ivoryShade{0xffe2d0a8};
inline const juce::Colour parchment{0xfff1dfb4};
inline const juce::Colour parchmentEdge{0xffc9a86a};
inline const juce::Colour ink{0xff2b1d12};
inline const juce::Colour navy{0xff2a3959};

inline const juce::Colour cardWhite{0xfffdfaf2};
inline const juce::Colour cloudShade{0xffd9e2ee};
inline const juce::Colour sunCore{0xffffd34d};
inline const juce::Colour sunRim{0xfff29b2f};
inline const juce::Colour string{0xff5a4a3a};

// Seven band colours, indexed 0..6 in the order listed.
inline const std::array<juce::Colour, 7> rainbowBands{
    {juce::Colour(0xffdf4b48), juce::Colour(0xfff08a3a), juce::Colour(0xfff5cc45), juce::Colour(0xff78bd5b),
     juce::Colour(0xff45a0d4), juce::Colour(0xff4f62b5), juce::Colour(0xff8c5bb0)}};
} // namespace artwork::palette
