#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Every position of the editor, in its fixed 2400 x 1600 design space. One transform maps
// the space onto the window; the artwork is painted against these numbers.
namespace editorlayout
{
constexpr int designWidth = 2400;
constexpr int designHeight = 1600;
constexpr int openingWidth = 750;
constexpr int openingHeight = 500;

inline juce::Rectangle<int> designBounds()
{
    return {0, 0, designWidth, designHeight};
}

// Fixed child bounds; the faders' bounds follow from their knob images.
inline const juce::Rectangle<int> wetDryKnob{1937, 39, 476, 493};
inline const juce::Rectangle<int> inputReadout{182, 286, 100, 60};
inline const juce::Rectangle<int> stretchReadout{676, 1244, 100, 60};
inline const juce::Rectangle<int> preDelayReadout{1580, 1244, 100, 60};
constexpr int chooserX = 1737;
constexpr int chooserY = 562;
constexpr int chooserWidth = 470;
constexpr int preEQKnobSize = 450;

// Pieces cut from full-size layers, each drawn where it lies in its layer.
inline const juce::Rectangle<int> sunBackPiece{826, 16, 607, 171};
inline const juce::Rectangle<int> sunCoverPiece{761, 0, 739, 123};
inline const juce::Rectangle<int> leftCloudBackPiece{222, 80, 651, 126};
inline const juce::Rectangle<int> leftCloudCoverPiece{186, 0, 770, 158};
inline const juce::Rectangle<int> rightCloudBackPiece{1365, 71, 677, 147};
inline const juce::Rectangle<int> rightCloudCoverPiece{1358, 0, 753, 174};
inline const juce::Rectangle<int> rainbowCoverPiece{378, 830, 794, 622};
inline const juce::Rectangle<int> holdingElementPiece{1734, 566, 477, 703};
constexpr int holdingHeaderRows = 58;
inline const juce::Point<int> holdingHeaderDrawnAt{1734, 506};
// The panel below its header: the chamber chooser's face and list.
inline const juce::Rectangle<int> chooserPanelInPiece{0, 58, 477, 645};

inline const juce::Point<int> rainbowAt{368, 190};
inline const juce::Point<int> lightsAt{20, 20};

struct Caption
{
    const char* text;
    int x, y;
};
// "MS." sits 20 units right of the pre-delay read-out.
inline const std::array<Caption, 7> captions{{{"Dry", 1980, 430},
                                              {"Wet", 2320, 430},
                                              {"Short", 345, 1245},
                                              {"Long", 1045, 1245},
                                              {"Pre Delay", 1400, 1245},
                                              {"MS.", 1700, 1245},
                                              {"Gain", 200, 220}}};
constexpr int captionHeight = 60;
constexpr int titleHeight = 160;
constexpr int readoutFontHeight = 60;
inline const juce::Colour titleColour{0xff2a3959};
inline const char* const versionText = "v1.0.4";
} // namespace editorlayout

namespace editorlayout
{
// The children's bounds; fader bounds follow from their knob images, the pre-EQ knob
// from the chooser.
struct ControlBounds
{
    juce::Rectangle<int> inputSlider, stretchSlider, preDelaySlider, wetDrySlider, chamberBox, preEQSlider,
        inputLabel, stretchLabel, preDelayLabel;
};

inline ControlBounds computeControlBounds(juce::Rectangle<int> leftFaderImage,
                                          juce::Rectangle<int> middleFaderImage,
                                          juce::Rectangle<int> rightFaderImage, int chooserHeight)
{
    // The knob image is centred on the start of its travel; the bounds then reach over
    // the travel.
    const auto faderBounds =
        [](double cx, double cy, juce::Rectangle<int> image, int extraWidth, int extraHeight)
    {
        return juce::Rectangle<int>(static_cast<int>(cx - image.getWidth() / 2.0),
                                    static_cast<int>(cy - image.getHeight() / 2.0),
                                    image.getWidth() + extraWidth, image.getHeight() + extraHeight);
    };
    ControlBounds b;
    b.inputSlider = faderBounds(234.5, 420.0, leftFaderImage, 0, 738);
    b.stretchSlider = faderBounds(375.0, 1383.5, middleFaderImage, 686, 0);
    b.preDelaySlider = faderBounds(1252.0, 1383.5, rightFaderImage, 682, 0);
    b.wetDrySlider = wetDryKnob;
    b.chamberBox = {chooserX, chooserY, chooserWidth, chooserHeight};
    b.preEQSlider = {chooserX - 100, chooserY + chooserHeight + 80, preEQKnobSize, preEQKnobSize};
    b.inputLabel = inputReadout;
    b.stretchLabel = stretchReadout;
    b.preDelayLabel = preDelayReadout;
    return b;
}

// Where each halved pre-EQ label image goes around the knob, presets 0 to 5 clockwise
// from the lower left.
inline std::array<juce::Point<int>, 6> presetLabelPositions(juce::Rectangle<int> knob, int w, int h)
{
    const int X = knob.getX(), Y = knob.getY(), W = knob.getWidth(), H = knob.getHeight();
    const int middleY = static_cast<int>(Y + H / 2.0 - h / 2.0);
    return {{{X - w + 220, Y + H - h + 30},
             {X - w + 120, middleY},
             {X - w + 220, Y - 30},
             {X + W - 190, Y - 30},
             {X + W - 120, middleY},
             {X + W - 190, Y + H - h + 30}}};
}
} // namespace editorlayout
