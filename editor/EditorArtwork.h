#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

// The editor's images, decoded once and shared by every open editor of the process.
//
// Pieces cut from full-size layers are given pixels of their own: a clipped image
// would keep its whole 2400 x 1600 layer alive. The parts of the composition that
// never change are flattened once, so the full layers are freed when loading ends.
struct EditorArtwork
{
    // The artwork, loaded on first use and released when the last holder lets go.
    // Message thread only.
    static std::shared_ptr<const EditorArtwork> acquire();
    // Holds the artwork for a few seconds more, so that a window closed and opened
    // again soon after does not decode it again; as the image cache does.
    static void keepForAWhile(std::shared_ptr<const EditorArtwork> artwork);
    // Lets go of what keepForAWhile holds at once.
    static void releaseKept();

    // Scene: back piece, moving image, cover piece.
    juce::Image sunBack, sun, sunCover;
    juce::Image leftCloudBack, leftCloud, leftCloudCover;
    juce::Image rightCloudBack, rightCloud, rightCloudCover;
    juce::Image eye, hand;
    // Output lights: all off, green, green and orange, all three.
    std::array<juce::Image, 4> lights;

    // The holding element's piece (header and panel) and the panel below its header.
    juce::Image holdingElement;
    juce::Image chooserPanel;

    // Composition. Everything but the rainbow and the version text, flattened; and for
    // the rainbow's area, what lies under it without and with the whole rainbow, and
    // what is drawn over it.
    juce::Image staticComposition;
    juce::Rectangle<int> rainbowArea;
    juce::Image underRainbow, underWithRainbow, overRainbow;

    // Controls: the film-strip frames by index (only 10 to 161 are filled), kept
    // compressed as they are shown one at a time; the switch positions, the fader knobs.
    std::vector<juce::MemoryBlock> filmStripFrames;
    int filmStripFrameWidth = 0, filmStripFrameHeight = 0;
    // A frame of the strip, decompressed; empty for a frame that is not there.
    juce::Image getFilmStripFrame(int frame) const;
    std::array<juce::Image, 6> switchPositions;
    juce::Image leftFader, middleFader, rightFader;

    juce::Typeface::Ptr titleTypeface;
    juce::Typeface::Ptr labelTypeface;

    // An image resource by name, through the image cache; empty when missing.
    static juce::Image loadImage(const char* resourceName);
    // A copy of a rectangle of an image with pixels of its own.
    static juce::Image ownedPiece(const juce::Image& image, juce::Rectangle<int> area);
    static juce::Typeface::Ptr loadTypeface(const char* resourceName);
    // A plain font on the typeface, or on the default sans-serif when there is none.
    static juce::Font plainFont(const juce::Typeface::Ptr& typeface, float height);
};
