/*
 * Paints every image of the editor into one Artwork and pairs each image with the file name it is
 * saved under. paintArtwork first paints the static layers. It then flattens some of them into the
 * unchanging scenery and builds a front layer of valance and dial. From these it cuts full-size
 * layers that keep only the region behind or in front of each moving cut-out. The background,
 * border, rainbow scenery, fader slots and dial must therefore be painted before
 * composeUnchangingScenery reads them. namedImages returns pointers into the Artwork it is given,
 * so its list is only usable while that Artwork lives.
 */
#include "Artwork.h"

#include "Actors.h"
#include "Backdrop.h"
#include "Composer.h"
#include "Controls.h"
#include "Layout.h"
#include "Painting.h"
#include "Panels.h"
#include "Proscenium.h"
#include "RainbowArt.h"

namespace artwork
{
namespace
{
// A full-size layer that holds only the given pieces of a source picture.
juce::Image pieceLayer(const juce::Image& source, const juce::Rectangle<int>& piece)
{
    // The layer keeps the full design size, so a piece stays at its own coordinates and can later
    // be cut out or drawn at the same place without offsets.
    auto layer = makeLayer(layout::designWidth, layout::designHeight);
    juce::Graphics g(layer);
    // Clipping before drawing the whole source leaves every pixel outside the piece as makeLayer
    // left it.
    g.reduceClipRegion(piece);
    g.drawImageAt(source, 0, 0);
    return layer;
}
} // namespace

Artwork paintArtwork(const Fonts& fonts)
{
    Artwork art;
    art.background = paintBackground();
    // The valance is kept local because it is used twice: once to paint the border and again in
    // the front layer. It has no table entry of its own.
    const auto valance = paintValance();
    art.border = paintBorder(valance);
    art.wholeForRainbow = paintRainbowBackScenery();
    art.rainbow = paintRainbow();
    art.topWholeForRainbow = paintRainbowCover();
    art.holdingElement = paintHoldingElement();
    art.faderSlots = paintFaderSlots();
    // The dial takes the caption font, and so do the six preset labels, which are painted one per
    // index 0 to 5 to match the six array slots.
    art.dial = paintDial(fonts.caption);
    for (int i = 0; i < 6; ++i)
        art.presetLabels[static_cast<size_t>(i)] = paintPresetLabel(i, fonts.caption);

    // Behind each moving cut-out: the unchanging picture, so that the cut-out can be
    // redrawn at any height. In front of it: the drapery and the dial plate.
    const auto scenery = composeUnchangingScenery(art);
    // The front layer holds only what sits in front of the sun and clouds. The valance is drawn
    // first and the dial second, so the dial covers the valance where they overlap.
    juce::Image front = makeLayer(layout::designWidth, layout::designHeight);
    {
        // The inner scope ends this Graphics context before front is read by pieceLayer.
        juce::Graphics g(front);
        g.drawImageAt(valance, 0, 0);
        g.drawImageAt(art.dial, 0, 0);
    }
    // Each moving cut-out gets a back piece from the scenery and a cover piece from the front
    // layer. The editor draws the back piece, then the cut-out, then the cover piece.
    art.wholeForSun = pieceLayer(scenery, layout::sunBackPiece);
    art.topForSunWhole = pieceLayer(front, layout::sunCoverPiece);
    art.wholeOfLeftCloud = pieceLayer(scenery, layout::leftCloudBackPiece);
    art.wholeTopCoverLeftCloud = pieceLayer(front, layout::leftCloudCoverPiece);
    art.wholeOfRightCloud = pieceLayer(scenery, layout::rightCloudBackPiece);
    art.wholeTopCoverRightCloud = pieceLayer(front, layout::rightCloudCoverPiece);

    art.sun = paintSun();
    art.leftCloud = paintLeftCloud();
    art.rightCloud = paintRightCloud();
    art.eye = paintEye();
    art.hand = paintHand();
    // Four light states and six switch positions are each painted by their index.
    for (int i = 0; i < 4; ++i)
        art.lights[static_cast<size_t>(i)] = paintLights(i);
    art.knobStrip = paintKnobFilmStrip();
    for (int i = 0; i < 6; ++i)
        art.switchKnobs[static_cast<size_t>(i)] = paintSwitchKnob(i);
    art.leftFader = paintVerticalFaderKnob();
    art.middleFader = paintHorizontalFaderKnob();
    // The middle and right faders come from the same painter call, so they are two separate images
    // painted alike.
    art.rightFader = paintHorizontalFaderKnob();
    art.selectionHighlight = paintSelectionHighlight();
    return art;
}

std::vector<NamedImage> namedImages(const Artwork& art)
{
    // This list decides which files are written and in what order. Preset label and switch knob
    // indices follow the order of their names. background is not listed; the tool writes it
    // separately through the cipher.
    return {{"Off.png", &art.presetLabels[0]},
            {"100Hz.png", &art.presetLabels[1]},
            {"200Hz.png", &art.presetLabels[2]},
            {"500Hz.png", &art.presetLabels[3]},
            {"Custom_A.png", &art.presetLabels[4]},
            {"Custom_B.png", &art.presetLabels[5]},
            {"Knob_Pos1.png", &art.switchKnobs[0]},
            {"Knob_Pos2.png", &art.switchKnobs[1]},
            {"Knob_Pos3.png", &art.switchKnobs[2]},
            {"Knob_Pos4.png", &art.switchKnobs[3]},
            {"Knob_Pos5.png", &art.switchKnobs[4]},
            {"Knob_Pos6.png", &art.switchKnobs[5]},
            {"Onlylights_all_off.png", &art.lights[0]},
            {"Onlylights_green.png", &art.lights[1]},
            {"Onlylights_green_orange.png", &art.lights[2]},
            {"Onlylights_green_orange_red.png", &art.lights[3]},
            {"knobstrip_20percent.png", &art.knobStrip},
            {"Border.png", &art.border},
            {"Dial.png", &art.dial},
            {"FaderSlots.png", &art.faderSlots},
            {"HoldingElement.png", &art.holdingElement},
            {"WholeForSun.png", &art.wholeForSun},
            {"TopForSunWhole.png", &art.topForSunWhole},
            {"WholeForRainbow.png", &art.wholeForRainbow},
            {"TopWholeForRainbow.png", &art.topWholeForRainbow},
            {"WholeOfLeftCloud.png", &art.wholeOfLeftCloud},
            {"WholeTopCoverLeftCloud.png", &art.wholeTopCoverLeftCloud},
            {"WholeOfRightCloud.png", &art.wholeOfRightCloud},
            {"WholeTopCoverRightCloud.png", &art.wholeTopCoverRightCloud},
            {"Sun.png", &art.sun},
            {"Rainbow.png", &art.rainbow},
            {"Left Cloud.png", &art.leftCloud},
            {"Right Cloud.png", &art.rightCloud},
            {"Left Fader (vertical).png", &art.leftFader},
            {"Middle Fader.png", &art.middleFader},
            {"Right Fader.png", &art.rightFader},
            {"Highlight for Selection.png", &art.selectionHighlight},
            {"Eye.png", &art.eye},
            {"Hand.png", &art.hand}};
}
} // namespace artwork
