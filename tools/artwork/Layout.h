#pragma once

#include "editor/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the editor puts every image, in the 2400 x 1600 design space. The artwork is
// drawn against these numbers so that the editor's fixed positions line up with it.
namespace artwork::layout
{
// What the editor itself uses, from the editor's own layout.
using editorlayout::captionHeight;
using editorlayout::captions;
using editorlayout::designBounds;
using editorlayout::designHeight;
using editorlayout::designWidth;
using editorlayout::holdingElementPiece;
using editorlayout::holdingHeaderDrawnAt;
using editorlayout::holdingHeaderRows;
using editorlayout::inputReadout;
using editorlayout::leftCloudBackPiece;
using editorlayout::leftCloudCoverPiece;
using editorlayout::lightsAt;
using editorlayout::preDelayReadout;
using editorlayout::rainbowCoverPiece;
using editorlayout::rightCloudBackPiece;
using editorlayout::rightCloudCoverPiece;
using editorlayout::stretchReadout;
using editorlayout::sunBackPiece;
using editorlayout::sunCoverPiece;
using editorlayout::titleHeight;
using editorlayout::wetDryKnob;

// The chooser box, 3 units right of the holding element's header, shows the top of the body.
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

// The frame of the little stage that the scene plays on.
constexpr int leftPillarRight = 378;
constexpr int rightPillarLeft = 2215;
constexpr float valanceDepth =
    120.0f; // lowest point of the top drapery (tassels); the cover pieces reach 123 or more
constexpr int apronTop = 1228;
} // namespace artwork::layout
