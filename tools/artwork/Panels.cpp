/*
 * Paints the fixed layers behind the controls: the stage apron with its fader grooves and scales,
 * the dial plate and preset plaque, the chooser's scroll, and a bar for a selected row. Each
 * public painter makes a fresh layer, design-size except the 438 by 61 highlight, and calls its
 * helpers in a fixed order so later shapes cover earlier ones. Positions come from the layout
 * namespace (fader travels, dial centres, caption boxes, the chooser box), so the art lines up
 * with the controls only while both read the same layout. The pre-delay helper maps milliseconds
 * through a skewed curve so its ticks follow that fader's skewed range.
 */
#include "Panels.h"

#include "Layout.h"
#include "Painting.h"
#include "Palette.h"

namespace artwork
{
namespace
{
using namespace layout;

// JUCE's skew for a range of 0..1000 ms whose mid-point is 100 ms.
float preDelayProportion(float milliseconds)
{
    // The skew, about 0.301, puts 100 ms, a tenth of the range, at exactly half the travel: 0.1
    // raised to log 0.5 / log 0.1 is 0.5.
    const float skew = std::log(0.5f) / std::log(100.0f / 1000.0f);
    // 0 ms maps to 0 and 1000 ms to 1; 10 ms gives 0.01^skew = 0.5^2 = 0.25, and inputs above 1000
    // give proportions above 1.
    return std::pow(milliseconds / 1000.0f, skew);
}

// Draws a pill-shaped slot reaching overhang units past both ends of the travel, set in a brass
// rim 7 units wider on every side; the travel must have non-zero length, since its vector is
// divided by that length.
void paintGroove(juce::Graphics& g, juce::Line<float> travel, float overhang, float width)
{
    const auto direction = (travel.getEnd() - travel.getStart()) / travel.getLength();
    const juce::Line<float> groove(travel.getStart() - direction * overhang,
                                   travel.getEnd() + direction * overhang);
    juce::Path slot;
    slot.addLineSegment(groove, width);
    // A corner radius of half the width turns the slot's square ends into semicircles.
    juce::Path rounded = slot.createPathWithRoundedCorners(width * 0.5f);

    juce::Path rim;
    rim.addLineSegment(groove, width + 14.0f);
    g.setColour(palette::goldDark);
    // The rim's radius grows by the same 7 units as its half-width, so its ends stay concentric
    // with the slot's.
    g.fillPath(rim.createPathWithRoundedCorners(width * 0.5f + 7.0f));
    g.setColour(palette::woodDark.darker(0.6f));
    // Dark floor first; the shadow gradient laid inside this outline next is vertical and anchored
    // at the groove's start y, running from its top edge to 0.2 widths below the centre line.
    g.fillPath(rounded);
    // Inner shadow along the upper lip, light along the lower one.
    fillWithin(g, rounded, rounded,
               juce::FillType(juce::ColourGradient(
                   juce::Colours::black.withAlpha(0.7f), 0.0f, groove.getStartY() - width * 0.5f,
                   juce::Colours::transparentBlack, 0.0f, groove.getStartY() + width * 0.2f, false)));
}

// The callers pass a unit vector as across, so length is in design units.
void paintTick(juce::Graphics& g, juce::Point<float> at, juce::Point<float> across, float length,
               float thickness)
{
    g.drawLine(juce::Line<float>(at, at + across * length), thickness);
}

// Puts a tick at each proportion of the travel, shifted offset units sideways along across;
// major[i] picks a 26-long, 4-thick tick over a 14-long, 2.5-thick one, so major needs at least as
// many entries as proportions.
void paintFaderScale(juce::Graphics& g, juce::Line<float> travel, const std::vector<float>& proportions,
                     const std::vector<bool>& major, juce::Point<float> across, float offset)
{
    g.setColour(palette::ink.withAlpha(0.8f));
    for (size_t i = 0; i < proportions.size(); ++i)
    {
        const auto at = travel.getPointAlongLineProportionally(proportions[i]) + across * offset;
        paintTick(g, at, across, major[i] ? 26.0f : 14.0f, major[i] ? 4.0f : 2.5f);
    }
}

// Wooden board from apronTop to the bottom of the design, with a brass rail on its top edge and
// the two ivory cards behind the faders.
void paintApron(juce::Graphics& g)
{
    const juce::Rectangle<float> board(0.0f, static_cast<float>(apronTop), static_cast<float>(designWidth),
                                       static_cast<float>(designHeight - apronTop));
    juce::Path boardPath;
    boardPath.addRectangle(board);
    // The shadow is offset upward, so it darkens the area just above the board, which then covers
    // the rest of it.
    drawSoftShadow(g, boardPath, {0.0f, -10.0f}, 10, juce::Colours::black.withAlpha(0.35f));
    g.setGradientFill(juce::ColourGradient(palette::woodLight, 0.0f, board.getY(), palette::woodDark, 0.0f,
                                           board.getBottom(), false));
    g.fillRect(board);
    // A fixed seed puts the 40 grain streaks in the same places on every run, so regenerated
    // artwork does not change.
    juce::Random random(7);
    for (int i = 0; i < 40; ++i)
    {
        const float y = board.getY() + random.nextFloat() * board.getHeight();
        g.setColour(palette::woodDark.withAlpha(0.05f + 0.08f * random.nextFloat()));
        g.fillRect(juce::Rectangle<float>(0.0f, y, board.getWidth(), 1.0f + 2.0f * random.nextFloat()));
    }
    // Brass rail along the top edge.
    g.setColour(palette::goldDark);
    // Three strips stacked from the board's top, a 12-unit dark base, an 8-unit gold band and a
    // 2.5-unit highlight 1.5 units down, read as a rounded rail.
    g.fillRect(board.withHeight(12.0f));
    g.setColour(palette::gold);
    g.fillRect(board.withHeight(8.0f));
    g.setColour(palette::goldLight);
    g.fillRect(board.withHeight(2.5f).translated(0.0f, 1.5f));

    // Ivory cards behind each fader: captions and read-outs sit on their top edge.
    const juce::Rectangle<float> cards[] = {{300.0f, 1240.0f, 850.0f, 270.0f},
                                            {1170.0f, 1240.0f, 850.0f, 270.0f}};
    // The cards span x 300 to 1150 and 1170 to 2020, both from y 1240 to 1510.
    for (const auto& card : cards)
    {
        juce::Path path;
        path.addRoundedRectangle(card, 22.0f);
        Cutout style;
        style.fill = juce::FillType(juce::ColourGradient(palette::ivory, 0.0f, card.getY(),
                                                         palette::ivoryShade, 0.0f, card.getBottom(), false));
        style.edge = palette::goldDark;
        style.edgeWidth = 3.0f;
        drawCutout(g, path, style);
    }
}
} // namespace

// Order matters: the apron first, then the three grooves on it, then the scales on top; the two
// vectors are cleared and refilled for each scale.
juce::Image paintFaderSlots()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    paintApron(g);

    // Each groove runs 44 units past both ends of its travel, so the rounded ends lie beyond the
    // travel's end points.
    constexpr float overhang = 44.0f;
    constexpr float grooveWidth = 22.0f;
    paintGroove(g, inputFaderTravel, overhang, grooveWidth);
    paintGroove(g, stretchFaderTravel, overhang, grooveWidth);
    paintGroove(g, preDelayFaderTravel, overhang, grooveWidth);

    // Gain: every dB from +6 to -20, long ticks every 5 dB and at 0.
    std::vector<float> proportions;
    std::vector<bool> major;
    // 27 stops: proportion (6 − dB) / 26 puts +6 dB at 0 and −20 dB at 1; 0 dB lands at 6/26,
    // about 0.23.
    for (int dB = 6; dB >= -20; --dB)
    {
        proportions.push_back(static_cast<float>(6 - dB) / 26.0f);
        // The C++ remainder keeps its sign, so −5, −10 and so on still give 0 here; +6 is long as
        // the top end.
        major.push_back(dB % 5 == 0 || dB == 6);
    }
    // The same gain scale is drawn on both sides of the travel, 30 units out to the right and then
    // to the left.
    paintFaderScale(g, inputFaderTravel, proportions, major, {1.0f, 0.0f}, 30.0f);
    paintFaderScale(g, inputFaderTravel, proportions, major, {-1.0f, 0.0f}, 30.0f);

    // Stretch: every 0.1, long ticks at 0.5, 1.0, 1.5, 2.0.
    proportions.clear();
    major.clear();
    // 20 stops from 0.1 to 2.0: tenth 1 maps to 0, tenth 20 to 1, and tenth 10 (a stretch of 1.0)
    // to 9/19, about 0.47.
    for (int tenth = 1; tenth <= 20; ++tenth)
    {
        proportions.push_back(static_cast<float>(tenth - 1) / 19.0f);
        // Besides the multiples of 0.5, the 0.1 end also gets a long tick.
        major.push_back(tenth % 5 == 0 || tenth == 1);
    }
    // Across (0, 1) points down, so stretch ticks hang 34 units below the travel.
    paintFaderScale(g, stretchFaderTravel, proportions, major, {0.0f, 1.0f}, 34.0f);

    // Pre-delay on its skewed scale.
    proportions.clear();
    major.clear();
    for (const float ms : {0.0f, 10.0f, 20.0f, 50.0f, 100.0f, 200.0f, 300.0f, 500.0f, 750.0f, 1000.0f})
    {
        proportions.push_back(preDelayProportion(ms));
        // Long ticks at both ends, at 10 ms (0.25 of the travel) and at 100 ms (0.5).
        major.push_back(ms == 0.0f || ms == 100.0f || ms == 1000.0f || ms == 10.0f);
    }
    paintFaderScale(g, preDelayFaderTravel, proportions, major, {0.0f, 1.0f}, 34.0f);
    return image;
}

namespace
{
// A brass rim of radius 214 with a drop shadow, then an ivory face of radius 198 on it, leaving a
// 16-unit brass ring, then the scale and the caption tags.
void paintWetDryPlate(juce::Graphics& g, const juce::Font& captionFont)
{
    const auto centre = wetDryCentre();
    constexpr float rimRadius = 214.0f;
    constexpr float faceRadius = 198.0f;
    juce::Path rim;
    rim.addEllipse(juce::Rectangle<float>(rimRadius * 2.0f, rimRadius * 2.0f).withCentre(centre));
    Cutout rimStyle;
    rimStyle.fill = juce::FillType(juce::ColourGradient(palette::goldLight, centre.x - rimRadius,
                                                        centre.y - rimRadius, palette::goldDark,
                                                        centre.x + rimRadius, centre.y + rimRadius, false));
    rimStyle.shadowOffset = {8.0f, 10.0f};
    rimStyle.shadowBlur = 10;
    drawCutout(g, rim, rimStyle);
    g.setGradientFill(juce::ColourGradient(palette::ivory, centre.x, centre.y - faceRadius,
                                           palette::ivoryShade, centre.x, centre.y + faceRadius, false));
    g.fillEllipse(juce::Rectangle<float>(faceRadius * 2.0f, faceRadius * 2.0f).withCentre(centre));

    // Scale: 21 ticks over the knob's 270 degrees.
    g.setColour(palette::ink.withAlpha(0.85f));
    for (int i = 0; i <= 20; ++i)
    {
        // 13.5 degrees is 270 / 20, so i = 0 gives −135 and i = 20 gives +135; every fifth tick
        // (−135, −67.5, 0, 67.5, 135) is major.
        const float angle = -135.0f + 13.5f * static_cast<float>(i);
        const bool major = i % 5 == 0;
        // Every tick ends at radius 194, inside the 198 face; majors start at 170 (24 long),
        // minors at 178 (16 long).
        g.drawLine(juce::Line<float>(pointOnDial(centre, angle, major ? 170.0f : 178.0f),
                                     pointOnDial(centre, angle, 194.0f)),
                   major ? 5.0f : 2.5f);
    }

    // Tags behind the captions the editor writes under the plate.
    for (const auto& caption : captions)
    {
        const juce::String text(caption.text);
        // Only the Dry and Wet captions get tags; every other caption is skipped.
        if (text != "Dry" && text != "Wet")
            continue;
        // Measured with the font given to paintDial, so the tag follows the caption's real width;
        // expanded then adds 18 units at each side and 2 above and below.
        const float width = captionFont.getStringWidthFloat(text);
        auto tag = juce::Rectangle<float>(static_cast<float>(caption.x), static_cast<float>(caption.y), width,
                                          static_cast<float>(captionHeight))
                       .expanded(18.0f, 2.0f);
        juce::Path path;
        path.addRoundedRectangle(tag, 14.0f);
        Cutout style;
        style.fill = juce::FillType(palette::ivory);
        style.edge = palette::goldDark;
        style.edgeWidth = 3.0f;
        style.shadowOffset = {4.0f, 5.0f};
        style.shadowBlur = 5;
        drawCutout(g, path, style);
    }
}

// Wooden plaque with rounded left corners, an inset gold line, and a sunken brass ring around the
// pre-EQ switch centre with a tick at each preset angle.
void paintPresetPlaque(juce::Graphics& g)
{
    // The plaque runs from x 1492 to 20 units past rightPillarLeft.
    const juce::Rectangle<float> plaque(1492.0f, 652.0f,
                                        static_cast<float>(rightPillarLeft) + 20.0f - 1492.0f, 568.0f);
    juce::Path path;
    // The flags are top-left, top-right, bottom-left, bottom-right, so only the left corners are
    // curved.
    path.addRoundedRectangle(plaque.getX(), plaque.getY(), plaque.getWidth(), plaque.getHeight(), 40.0f,
                             40.0f, true, false, true, false);
    Cutout style;
    style.fill =
        juce::FillType(juce::ColourGradient(palette::woodLight, plaque.getX(), plaque.getY(), palette::wood,
                                            plaque.getRight(), plaque.getBottom(), false));
    style.edge = palette::goldDark;
    style.edgeWidth = 4.0f;
    style.shadowOffset = {8.0f, 10.0f};
    style.shadowBlur = 12;
    drawCutout(g, path, style);
    g.setColour(palette::gold);
    // Stroking the same outline scaled by 0.97 by 0.965 about the plaque centre draws a gold line
    // just inside the edge without a second path.
    g.strokePath(path, juce::PathStrokeType(3.0f),
                 juce::AffineTransform::scale(0.97f, 0.965f, plaque.getCentreX(), plaque.getCentreY()));

    // A sunken brass ring around the switch with a tick at each position.
    const auto centre = preEQCentre();
    constexpr float ringRadius = 196.0f;
    // Dark at the top and light at the bottom makes the ring read as pressed into the wood.
    g.setGradientFill(juce::ColourGradient(palette::goldDark, centre.x, centre.y - ringRadius,
                                           palette::goldLight, centre.x, centre.y + ringRadius, false));
    g.fillEllipse(juce::Rectangle<float>(ringRadius * 2.0f, ringRadius * 2.0f).withCentre(centre));
    g.setColour(palette::woodDark);
    // The wood disc is 24 units smaller in diameter, leaving a 12-unit brass ring.
    g.fillEllipse(
        juce::Rectangle<float>(ringRadius * 2.0f - 24.0f, ringRadius * 2.0f - 24.0f).withCentre(centre));
    for (const float angle : presetAngleDegrees)
    {
        g.setColour(palette::goldLight);
        // Each tick runs from 4 units inside the ring's outer edge to 22 units beyond it.
        g.drawLine(juce::Line<float>(pointOnDial(centre, angle, ringRadius - 4.0f),
                                     pointOnDial(centre, angle, ringRadius + 22.0f)),
                   7.0f);
    }
}
} // namespace

// Under the closed chooser: the rolled-up rest of the scroll, which the opened list hides.
void paintClosedScrollRoll(juce::Graphics& g)
{
    // A roll 30 units tall, 8 units in from each side of chooserBox, starting 4 units above its
    // bottom so it overlaps the box's lower edge.
    const juce::Rectangle<float> roll(static_cast<float>(chooserBox.getX()) + 8.0f,
                                      static_cast<float>(chooserBox.getBottom()) - 4.0f,
                                      static_cast<float>(chooserBox.getWidth()) - 16.0f, 30.0f);
    juce::Path path;
    path.addRoundedRectangle(roll, 15.0f);
    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(palette::parchment.brighter(0.1f), 0.0f, roll.getY(),
                                                     palette::parchmentEdge, 0.0f, roll.getBottom(), false));
    style.edge = palette::parchmentEdge.darker(0.3f);
    style.edgeWidth = 2.0f;
    style.shadowOffset = {4.0f, 6.0f};
    style.shadowBlur = 5;
    drawCutout(g, path, style);
}

// Plaque first, then the scroll roll, then the wet/dry plate, so later pieces cover earlier ones
// where they overlap.
juce::Image paintDial(const juce::Font& captionFont)
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    paintPresetPlaque(g);
    paintClosedScrollRoll(g);
    paintWetDryPlate(g, captionFont);
    return image;
}

namespace
{
// Columns of the parchment in the header and in the body. The chooser box draws the
// body 3 units to the right of the header, so the body is cut 3 units narrower on the
// left to meet the header's edges exactly.
constexpr float headerParchmentLeft = 14.0f;
constexpr float headerParchmentRight = 463.0f;
// Evaluates to 3.
constexpr float bodyShift = static_cast<float>(1737 - 1734);

// A flat sheet with a soft shadow and darkened margins 40 units deep at both sides; withBottomRoll
// adds a roll 8 units wider than the sheet across its lower edge.
void paintParchment(juce::Graphics& g, juce::Rectangle<float> sheet, bool withBottomRoll)
{
    juce::Path path;
    path.addRectangle(sheet);
    Cutout style;
    // A radial gradient centred on the sheet's left edge at y 0, reaching the brighter tone half
    // the sheet's width away.
    style.fill = juce::FillType(juce::ColourGradient(palette::parchment, sheet.getX(), 0.0f,
                                                     palette::parchment.brighter(0.08f), sheet.getCentreX(),
                                                     0.0f, true));
    style.edge = palette::parchmentEdge;
    style.edgeWidth = 2.0f;
    style.shadowOffset = {6.0f, 6.0f};
    style.shadowBlur = 6;
    drawCutout(g, path, style);
    // Darker margins as on old paper.
    fillWithin(g, path, path,
               juce::FillType(juce::ColourGradient(palette::parchmentEdge.withAlpha(0.45f), sheet.getX(),
                                                   0.0f, juce::Colours::transparentBlack,
                                                   sheet.getX() + 40.0f, 0.0f, false)));
    fillWithin(g, path, path,
               juce::FillType(juce::ColourGradient(palette::parchmentEdge.withAlpha(0.45f), sheet.getRight(),
                                                   0.0f, juce::Colours::transparentBlack,
                                                   sheet.getRight() - 40.0f, 0.0f, false)));
    if (withBottomRoll)
    {
        // The roll starts 26 units above the sheet's bottom and is 30 tall, so it hangs 4 units
        // below it.
        const juce::Rectangle<float> roll(sheet.getX() - 4.0f, sheet.getBottom() - 26.0f,
                                          sheet.getWidth() + 8.0f, 30.0f);
        juce::Path rollPath;
        rollPath.addRoundedRectangle(roll, 15.0f);
        Cutout rollStyle;
        rollStyle.fill =
            juce::FillType(juce::ColourGradient(palette::parchment.brighter(0.1f), 0.0f, roll.getY(),
                                                palette::parchmentEdge, 0.0f, roll.getBottom(), false));
        rollStyle.edge = palette::parchmentEdge.darker(0.3f);
        rollStyle.edgeWidth = 2.0f;
        rollStyle.shadowOffset = {4.0f, 6.0f};
        rollStyle.shadowBlur = 5;
        drawCutout(g, rollPath, rollStyle);
    }
}

// A wooden bar inset 20 units at both ends with fully rounded ends (radius half its height),
// capped by two brass finials.
void paintRod(juce::Graphics& g, juce::Rectangle<float> rod)
{
    juce::Path bar;
    bar.addRoundedRectangle(rod.reduced(20.0f, 0.0f), rod.getHeight() * 0.5f);
    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(palette::woodLight, 0.0f, rod.getY(), palette::woodDark,
                                                     0.0f, rod.getBottom(), false));
    style.edge = palette::woodDark;
    style.edgeWidth = 1.5f;
    style.shadowOffset = {4.0f, 6.0f};
    style.shadowBlur = 5;
    drawCutout(g, bar, style);
    // Brass finials at both ends.
    for (const float x : {rod.getX() + 14.0f, rod.getRight() - 14.0f})
    {
        juce::Path knob;
        // Each finial, 30 wide and centred 14 units in, reaches 29 units in from the rod's end,
        // past the bar's end at 20, so it covers that end.
        knob.addEllipse(juce::Rectangle<float>(30.0f, 30.0f).withCentre({x, rod.getCentreY()}));
        Cutout brass;
        brass.fill = juce::FillType(juce::ColourGradient(
            palette::goldLight, x - 10.0f, rod.getY(), palette::goldDark, x + 12.0f, rod.getBottom(), false));
        brass.edge = palette::goldDark;
        brass.edgeWidth = 1.5f;
        brass.shadowOffset = {3.0f, 4.0f};
        brass.shadowBlur = 3;
        drawCutout(g, knob, brass);
    }
}
} // namespace

// Body and header are painted under separate clips that meet holdingHeaderRows below the top, so
// each can overrun the seam without spilling into the other.
juce::Image paintHoldingElement()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    const auto piece = holdingElementPiece.toFloat();
    const float bodyTop = piece.getY() + static_cast<float>(holdingHeaderRows);

    // Body: the unrolled sheet, ending in a roll at the bottom of the list. It starts
    // above the cut so that no edge shows where the header meets the chooser's face.
    {
        juce::Graphics::ScopedSaveState state(g);
        // Clip to everything below the header rows; the sheet's top edge, 30 units above the cut,
        // falls outside the clip.
        g.reduceClipRegion(holdingElementPiece.withTrimmedTop(holdingHeaderRows));
        // Sheet bottom = bodyTop − 30 + (piece bottom − bodyTop + 24) = piece bottom − 6, so its
        // roll ends 2 units above the piece's bottom.
        paintParchment(g,
                       juce::Rectangle<float>(piece.getX() + headerParchmentLeft - bodyShift, bodyTop - 30.0f,
                                              headerParchmentRight - headerParchmentLeft,
                                              piece.getBottom() - bodyTop + 24.0f),
                       true);
    }

    // Header: the top of the sheet coming out from under the rod.
    {
        juce::Graphics::ScopedSaveState state(g);
        // Clip to the header rows only.
        g.reduceClipRegion(juce::Rectangle<int>(holdingElementPiece.getX(), holdingElementPiece.getY(),
                                                holdingElementPiece.getWidth(), holdingHeaderRows));
        const juce::Rectangle<float> top(piece.getX() + headerParchmentLeft, piece.getY() + 30.0f,
                                         headerParchmentRight - headerParchmentLeft, 40.0f);
        paintParchment(g, top, false);
        // The rod (y + 8 to y + 38) is drawn after the strip (y + 30 to y + 70) and covers its top
        // 8 units, so the sheet seems to come out from under it.
        paintRod(g, juce::Rectangle<float>(piece.getX(), piece.getY() + 8.0f, piece.getWidth(), 30.0f));
    }
    return image;
}

// A layer for one list row: the bar sits 4 units in from the sides and 6 from top and bottom,
// leaving room for its outline.
juce::Image paintSelectionHighlight()
{
    auto image = makeLayer(438, 61);
    juce::Graphics g(image);
    const juce::Rectangle<float> bar(4.0f, 6.0f, 430.0f, 49.0f);
    g.setGradientFill(juce::ColourGradient(palette::gold.withAlpha(0.55f), 0.0f, bar.getY(),
                                           palette::goldDark.withAlpha(0.45f), 0.0f, bar.getBottom(), false));
    g.fillRoundedRectangle(bar, 20.0f);
    g.setColour(palette::goldLight.withAlpha(0.8f));
    // Reduced by 1.5 with radius 19, the outline sits just inside the fill's 20-radius corners.
    g.drawRoundedRectangle(bar.reduced(1.5f), 19.0f, 2.0f);
    return image;
}
} // namespace artwork
