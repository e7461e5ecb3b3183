#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor puts every image, in the 2400 x 1600 design space. The artwork is
// drawn against these numbers so that the editor's fixed positions line up with it.
namespace artwork::layout
{
constexpr int designWidth = 2400;
constexpr int designHeight = 1600;

inline juce::Rectangle<int> designBounds()
{
    return {0, 0, designWidth, designHeight};
}

// Pieces the editor cuts from the full-size layers and draws at their own position.
inline const juce::Rectangle<int> sunBackPiece{826, 16, 607, 171};
inline const juce::Rectangle<int> sunCoverPiece{761, 0, 739, 123};
inline const juce::Rectangle<int> leftCloudBackPiece{222, 80, 651, 126};
inline const juce::Rectangle<int> leftCloudCoverPiece{186, 0, 770, 158};
inline const juce::Rectangle<int> rightCloudBackPiece{1365, 71, 677, 147};
inline const juce::Rectangle<int> rightCloudCoverPiece{1358, 0, 753, 174};
inline const juce::Rectangle<int> rainbowCoverPiece{378, 830, 794, 622};
inline const juce::Rectangle<int> holdingElementPiece{1734, 566, 477, 703};

// The holding element: its header is composed 60 units above its place in the layer,
// and the chooser box (3 units further right) shows the top of the body.
constexpr int holdingHeaderRows = 58;
inline const juce::Point<int> holdingHeaderDrawnAt{1734, 506};
inline const juce::Rectangle<int> chooserBox{1737, 562, 470, 61};

// Moving images: position at the two ends of their range.
inline const juce::Point<int> sunOrigin{828, 7};         // dry; wet raises it by 250
inline const juce::Point<int> leftCloudOrigin{154, 0};   // wet; dry raises it by 250
inline const juce::Point<int> rightCloudOrigin{1340, 0}; // wet; dry raises it by 250
constexpr int sceneTravel = 250;
inline const juce::Point<int> eyeOrigin{643, 620};  // pre-delay 0; moves left by 200
inline const juce::Point<int> handOrigin{917, 943}; // pre-delay 0; moves right by 200
constexpr int eyeHandTravel = 200;

// Rainbow: image position and the ellipse of its reveal mask.
inline const juce::Point<int> rainbowOrigin{368, 190};
inline const juce::Point<float> rainbowCentre{1100.0f, 900.0f};
constexpr float rainbowRadiusX = 700.0f;
constexpr float rainbowRadiusY = 650.0f;

// Faders: knob centre at both ends of the travel.
inline const juce::Line<float> inputFaderTravel{234.5f, 420.0f, 234.5f, 1158.0f};
inline const juce::Line<float> stretchFaderTravel{375.0f, 1383.5f, 1061.0f, 1383.5f};
inline const juce::Line<float> preDelayFaderTravel{1252.0f, 1383.5f, 1934.0f, 1383.5f};

// Knobs: the bounds their images are scaled into.
inline const juce::Rectangle<int> wetDryKnob{1937, 39, 476, 493};
inline const juce::Rectangle<int> preEQKnob{1637, 703, 450, 450};

// Switch-knob positions: the pointer angle (clockwise from straight up) for preset 0..5,
// and the label images that the editor halves and draws around the knob.
constexpr std::array<float, 6> presetAngleDegrees{-150.0f, -90.0f, -30.0f, 30.0f, 90.0f, 150.0f};
constexpr float presetLabelRadius = 255.0f;
inline const std::array<juce::Point<int>, 6> presetLabelDrawnAt{
    {{1611, 1018}, {1511, 845}, {1611, 673}, {1897, 673}, {1967, 845}, {1897, 1018}}};
constexpr int labelImageWidth = 492;
constexpr int labelImageHeight = 331;

inline juce::Point<float> preEQCentre()
{
    return preEQKnob.toFloat().getCentre();
}
inline juce::Point<float> wetDryCentre()
{
    return wetDryKnob.toFloat().getCentre();
}

// Where a pointer at angleDegrees points, at the given radius around centre.
inline juce::Point<float> pointOnDial(juce::Point<float> centre, float angleDegrees, float radius)
{
    const float radians = juce::degreesToRadians(angleDegrees);
    return {centre.x + radius * std::sin(radians), centre.y - radius * std::cos(radians)};
}

// Caption and title positions (text is drawn by the editor, the artwork leaves room).
inline const juce::Point<int> titleTopLeft{361, 1020};
constexpr int titleHeight = 160;
constexpr int captionHeight = 60;
struct Caption
{
    const char* text;
    int x, y;
};
constexpr std::array<Caption, 7> captions{{{"Dry", 1980, 430},
                                           {"Wet", 2320, 430},
                                           {"Short", 345, 1245},
                                           {"Long", 1045, 1245},
                                           {"Pre Delay", 1400, 1245},
                                           {"MS.", 1700, 1245},
                                           {"Gain", 200, 220}}};
inline const juce::Rectangle<int> inputReadout{182, 286, 100, 60};
inline const juce::Rectangle<int> stretchReadout{676, 1244, 100, 60};
inline const juce::Rectangle<int> preDelayReadout{1580, 1244, 100, 60};
inline const juce::Point<int> lightsAt{20, 20};

// The frame of the little stage that the scene plays on.
constexpr int leftPillarRight = 378;
constexpr int rightPillarLeft = 2215;
constexpr float valanceDepth =
    120.0f; // lowest point of the top drapery (tassels); the cover pieces reach 123 or more
constexpr int apronTop = 1228;
} // namespace artwork::layout
