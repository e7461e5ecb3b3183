/*
 * Paints the editor's control images, each on its own transparent layer: fader caps, the dry/wet
 * knob's film strip of brass-knob frames, the pre-EQ switch for each preset, the output lamp
 * column and the preset name tags. Each public painter makes a fresh layer with makeLayer, draws
 * into it with its own Graphics and returns it, so the painters share no state and can be called
 * in any order. Shapes go through drawCutout for the shadow, edge and fill. Positions that must
 * match the editor come from layout, so the switch angles, the label placement and the knob square
 * agree with where the editor draws them.
 */
#include "Controls.h"

#include "Layout.h"
#include "Painting.h"
#include "Palette.h"

namespace artwork
{
// Indexed by preset 0..5, the same index as layout::presetAngleDegrees, so label i names the
// position the switch points at for preset i.
const std::array<const char*, 6> presetLabelTexts{
    {"Off", "100 Hz", "200 Hz", "500 Hz", "Custom A", "Custom B"}};

namespace
{
// Draws a rounded ivory cap, its ridges and its index bar around the centre of cap;
// travelIsVertical turns the ridges and bar across the travel, so a vertical fader gets horizontal
// ridges.
void paintFaderCap(juce::Graphics& g, juce::Rectangle<float> cap, bool travelIsVertical)
{
    juce::Path body;
    body.addRoundedRectangle(cap, 16.0f);
    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(
        palette::ivory, cap.getX(), cap.getY(), palette::ivoryShade, cap.getRight(), cap.getBottom(), false));
    style.edge = palette::woodDark;
    style.edgeWidth = 3.0f;
    style.shadowOffset = {8.0f, 10.0f};
    style.shadowBlur = 8;
    style.shadow = juce::Colours::black.withAlpha(0.4f);
    drawCutout(g, body, style);

    // Grip ridges across the direction of travel, and a red index line through the centre.
    const auto centre = cap.getCentre();
    g.setColour(palette::ivoryShade.darker(0.25f));
    // Six ridges at offsets of 11, 22 and 33 either side of the centre; offset 0 is skipped to
    // leave the middle clear for the index bar, and each ridge stops 14 units short of both sides
    // of the cap.
    for (int i = -3; i <= 3; ++i)
    {
        if (i == 0)
            continue;
        const float offset = static_cast<float>(i) * 11.0f;
        if (travelIsVertical)
            g.drawLine(cap.getX() + 14.0f, centre.y + offset, cap.getRight() - 14.0f, centre.y + offset,
                       2.5f);
        else
            g.drawLine(centre.x + offset, cap.getY() + 14.0f, centre.x + offset, cap.getBottom() - 14.0f,
                       2.5f);
    }
    g.setColour(palette::velvet);
    // The bar is 6 units thick and spans the cap less 5 units at each end, centred so it marks the
    // value's position.
    if (travelIsVertical)
        g.fillRect(juce::Rectangle<float>(cap.getWidth() - 10.0f, 6.0f).withCentre(centre));
    else
        g.fillRect(juce::Rectangle<float>(6.0f, cap.getHeight() - 10.0f).withCentre(centre));
}
} // namespace

juce::Image paintVerticalFaderKnob()
{
    // The 150 x 92 cap centred at (127, 162) sits exactly at the image's centre, as the editor
    // requires; the wide border leaves room for the shadow, which is offset by (8, 10) and
    // blurred.
    auto image = makeLayer(254, 324);
    juce::Graphics g(image);
    paintFaderCap(g, juce::Rectangle<float>(150.0f, 92.0f).withCentre({127.0f, 162.0f}), true);
    return image;
}

juce::Image paintHorizontalFaderKnob()
{
    auto image = makeLayer(322, 254);
    juce::Graphics g(image);
    // The same cap turned for sideways travel: 92 x 140, centred on (161, 127), the centre of the
    // 322 x 254 image.
    paintFaderCap(g, juce::Rectangle<float>(92.0f, 140.0f).withCentre({161.0f, 127.0f}), false);
    return image;
}

namespace
{
// 34710 rows do not divide evenly by 172 frames, so each frame averages about 201.80 rows.
constexpr int filmFrames = 172;
constexpr int filmWidth = 190;
constexpr int filmHeight = 34710;
// Frames 10..161 span the 270-degree sweep; the frames before and after continue past the ends at
// the same step.
constexpr int firstSweepFrame = 10;
constexpr int lastSweepFrame = 161;
constexpr float sweepDegrees = 270.0f;

// Draws a toothed brass skirt, a domed cap and a pointer, with angleDegrees measured clockwise
// from straight up (sin for x, minus cos for y in a y-down image).
void paintBrassKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angleDegrees)
{
    const float angle = juce::degreesToRadians(angleDegrees);
    // Knurled skirt: teeth turn with the knob, light stays put.
    juce::Path skirt;
    constexpr int teeth = 36;
    // 72 steps of pi/36 (5 degrees) alternate between the full radius and 4 units in, giving 36
    // teeth; step 72 lands back on the starting point, so the outline closes without a seam.
    // Adding angle to every step turns the teeth with the knob while the gradient stays fixed in
    // the image.
    for (int i = 0; i <= teeth * 2; ++i)
    {
        const float a = angle + juce::MathConstants<float>::pi * static_cast<float>(i) / teeth;
        const float r = (i % 2 == 0) ? radius : radius - 4.0f;
        const auto p = centre + juce::Point<float>(std::sin(a), -std::cos(a)) * r;
        if (i == 0)
            skirt.startNewSubPath(p);
        else
            skirt.lineTo(p);
    }
    skirt.closeSubPath();
    Cutout skirtStyle;
    skirtStyle.fill =
        juce::FillType(juce::ColourGradient(palette::goldLight, centre.x - radius, centre.y - radius,
                                            palette::goldDark, centre.x + radius, centre.y + radius, false));
    skirtStyle.edge = palette::goldDark.darker(0.4f);
    skirtStyle.edgeWidth = 1.0f;
    skirtStyle.shadowOffset = {3.0f, 4.0f};
    skirtStyle.shadowBlur = 3;
    skirtStyle.shadow = juce::Colours::black.withAlpha(0.45f);
    drawCutout(g, skirt, skirtStyle);

    // The cap covers the inner 74% of the radius, leaving the teeth as a ring; its radial gradient
    // is centred up and to the left of the knob's centre.
    const float capRadius = radius * 0.74f;
    juce::ColourGradient cap(palette::goldLight.brighter(0.2f), centre.x - capRadius * 0.5f,
                             centre.y - capRadius * 0.6f, palette::gold.darker(0.2f), centre.x + capRadius,
                             centre.y + capRadius, true);
    g.setGradientFill(cap);
    g.fillEllipse(juce::Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(centre));
    g.setColour(palette::goldDark);
    g.drawEllipse(juce::Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(centre), 1.5f);

    // Pointer: an engraved line with an ivory dot at its tip.
    const juce::Point<float> direction(std::sin(angle), -std::cos(angle));
    g.setColour(palette::woodDark);
    // The line runs from a fifth of the cap radius to 2 units inside the outer radius; the dot
    // sits 8 units inside the cap's rim.
    g.drawLine(
        juce::Line<float>(centre + direction * (capRadius * 0.2f), centre + direction * (radius - 2.0f)),
        5.0f);
    g.setColour(palette::ivory);
    g.fillEllipse(juce::Rectangle<float>(9.0f, 9.0f).withCentre(centre + direction * (capRadius - 8.0f)));
}
} // namespace

float filmStripAngleDegrees(int frame)
{
    const float perFrame = sweepDegrees / static_cast<float>(lastSweepFrame - firstSweepFrame);
    return -sweepDegrees * 0.5f + perFrame * static_cast<float>(frame - firstSweepFrame);
}

juce::Image paintKnobFilmStrip()
{
    auto strip = makeLayer(filmWidth, filmHeight);
    juce::Graphics g(strip);
    // About 201.80 rows per frame; visibleRows truncates this to 201, the height each cell is
    // painted at.
    const double frameHeight = static_cast<double>(filmHeight) / filmFrames;
    const int visibleRows = static_cast<int>(frameHeight); // the editor shows trunc(f) rows
    for (int frame = 0; frame < filmFrames; ++frame)
    {
        // Frames do not start on whole rows; the editor reads each from trunc(f * n).
        const int top = static_cast<int>(frameHeight * frame);
        // Painting into a separate cell keeps each knob and its shadow within its 201 rows, so no
        // frame spills into its neighbours when copied into the strip.
        auto cell = makeLayer(filmWidth, visibleRows);
        {
            juce::Graphics cg(cell);
            paintBrassKnob(cg, {filmWidth * 0.5f, visibleRows * 0.5f}, 64.0f, filmStripAngleDegrees(frame));
        }
        g.drawImageAt(cell, 0, top);
    }
    return strip;
}

// preset must be 0..5 because it indexes the six-entry presetAngleDegrees.
juce::Image paintSwitchKnob(int preset)
{
    constexpr int width = 363;
    constexpr int height = 369;
    auto image = makeLayer(width, height);
    juce::Graphics g(image);

    // The image is stretched into the knob's square, so draw in square design units.
    const auto square = layout::preEQKnob.toFloat();
    // Scales 450 design units to 363 x 369 pixels, about 0.807 across and 0.82 down, so when the
    // editor stretches the image back into its 450 x 450 square the shapes come out round.
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(width) / square.getWidth(),
                                                static_cast<float>(height) / square.getHeight()));
    const juce::Point<float> centre(square.getWidth() * 0.5f, square.getHeight() * 0.5f);
    const float angle = juce::degreesToRadians(layout::presetAngleDegrees[static_cast<size_t>(preset)]);
    const juce::Point<float> along(std::sin(angle), -std::cos(angle));
    // across is along turned a quarter turn, so the outline below can widen sideways from the
    // pointer's axis at any preset angle.
    const juce::Point<float> across(-along.y, along.x);

    // Round skirt.
    juce::Path skirt;
    skirt.addEllipse(juce::Rectangle<float>(250.0f, 250.0f).withCentre(centre));
    Cutout skirtStyle;
    skirtStyle.fill = juce::FillType(juce::ColourGradient(juce::Colour(0xff3a2a22), centre.x - 90.0f,
                                                          centre.y - 110.0f, juce::Colour(0xff140d0a),
                                                          centre.x + 110.0f, centre.y + 110.0f, false));
    skirtStyle.edge = palette::goldDark;
    skirtStyle.edgeWidth = 3.0f;
    skirtStyle.shadowOffset = {8.0f, 10.0f};
    skirtStyle.shadowBlur = 8;
    skirtStyle.shadow = juce::Colours::black.withAlpha(0.45f);
    drawCutout(g, skirt, skirtStyle);

    // The pointer bar: a tapered "chicken head" across the skirt, long end at the preset.
    juce::Path head;
    // Four quadratic curves: from the tip 176 units out, to 56 units either side of the centre,
    // round the blunt tail 110 units back, and back to the tip; each control point bends the side
    // between its two ends.
    head.startNewSubPath(centre + along * 176.0f);
    head.quadraticTo(centre + along * 120.0f + across * 34.0f, centre + across * 56.0f);
    head.quadraticTo(centre - along * 95.0f + across * 60.0f, centre - along * 110.0f);
    head.quadraticTo(centre - along * 95.0f - across * 60.0f, centre - across * 56.0f);
    head.quadraticTo(centre + along * 120.0f - across * 34.0f, centre + along * 176.0f);
    head.closeSubPath();
    Cutout headStyle;
    headStyle.fill = juce::FillType(juce::ColourGradient(juce::Colour(0xff55402f), centre.x - 80.0f,
                                                         centre.y - 80.0f, juce::Colour(0xff20150f),
                                                         centre.x + 80.0f, centre.y + 80.0f, false));
    headStyle.edge = juce::Colour(0xff0c0806);
    headStyle.edgeWidth = 2.0f;
    headStyle.shadowOffset = {6.0f, 8.0f};
    headStyle.shadowBlur = 6;
    headStyle.shadow = juce::Colours::black.withAlpha(0.5f);
    drawCutout(g, head, headStyle);
    // Ivory index line to the tip and a brass boss in the middle.
    g.setColour(palette::ivory);
    // The line runs from 40 to 166 units out, ending 10 units short of the tip.
    g.drawLine(juce::Line<float>(centre + along * 40.0f, centre + along * 166.0f), 9.0f);
    g.setGradientFill(juce::ColourGradient(palette::goldLight, centre.x - 20.0f, centre.y - 20.0f,
                                           palette::goldDark, centre.x + 20.0f, centre.y + 20.0f, false));
    // Drawn last, so the 46-unit boss sits on top of the head's middle.
    g.fillEllipse(juce::Rectangle<float>(46.0f, 46.0f).withCentre(centre));
    return image;
}

// litCount counts lamps from the bottom: 0 leaves all three dark, 2 lights green and orange, and 3
// or more lights all three.
juce::Image paintLights(int litCount)
{
    auto image = makeLayer(92, 255);
    juce::Graphics g(image);
    juce::Path housing;
    housing.addRoundedRectangle(6.0f, 4.0f, 78.0f, 242.0f, 30.0f);
    Cutout style;
    style.fill = juce::FillType(
        juce::ColourGradient(palette::goldLight, 6.0f, 0.0f, palette::goldDark, 84.0f, 0.0f, false));
    style.edge = palette::goldDark.darker(0.4f);
    style.edgeWidth = 2.0f;
    style.shadowOffset = {3.0f, 4.0f};
    style.shadowBlur = 2;
    drawCutout(g, housing, style);

    // Bottom to top: green, orange, red.
    const juce::Colour lamps[] = {juce::Colour(0xff3fd25a), juce::Colour(0xffffa321),
                                  juce::Colour(0xffff3b30)};
    // The centres are 73 units apart and matched by index with lamps, so index 0 (green) is the
    // lowest.
    const float centresY[] = {198.0f, 125.0f, 52.0f};
    for (int i = 0; i < 3; ++i)
    {
        const juce::Point<float> c(45.0f, centresY[i]);
        const bool lit = i < litCount;
        const auto colour = lamps[i];
        g.setColour(juce::Colour(0xff2a1a10));
        g.fillEllipse(juce::Rectangle<float>(62.0f, 62.0f).withCentre(c));
        // A radial gradient centred up and to the left of each lamp's centre: a lit lamp runs from
        // a much brighter tint to the lamp colour, an unlit one between two much darker shades of
        // it.
        juce::ColourGradient glass(lit ? colour.brighter(0.9f) : colour.darker(1.6f), c.x - 8.0f, c.y - 10.0f,
                                   lit ? colour : colour.darker(2.6f), c.x + 26.0f, c.y + 26.0f, true);
        g.setGradientFill(glass);
        g.fillEllipse(juce::Rectangle<float>(52.0f, 52.0f).withCentre(c));
        // The highlight is drawn on unlit lamps too, at 0.25 opacity instead of 0.75.
        g.setColour(juce::Colours::white.withAlpha(lit ? 0.75f : 0.25f));
        g.fillEllipse(juce::Rectangle<float>(16.0f, 11.0f).withCentre(c.translated(-9.0f, -12.0f)));
    }
    return image;
}

// Draws at twice the displayed size: the editor halves the 492 x 331 image and places its top-left
// at presetLabelDrawnAt, so image point p lands at drawnAt + p / 2 in design space.
juce::Image paintPresetLabel(int preset, const juce::Font& captionFont)
{
    auto image = makeLayer(layout::labelImageWidth, layout::labelImageHeight);
    juce::Graphics g(image);
    // Everything at twice the size it will be shown at.
    const auto where =
        layout::pointOnDial(layout::preEQCentre(), layout::presetAngleDegrees[static_cast<size_t>(preset)],
                            layout::presetLabelRadius);
    const auto drawnAt = layout::presetLabelDrawnAt[static_cast<size_t>(preset)].toFloat();
    // Doubling the offset from the drawn position to the dial point gives the tag's centre in
    // image pixels. For preset 0 at -150 degrees, the dial point is (1862 - 127.5, 928 + 220.8) =
    // (1734.5, 1148.8); minus (1611, 1018) that is (123.5, 130.8), doubled (247, 261.7), so the
    // 104-unit tag spans rows of about 210 to 314 of 331.
    const auto centre = (where - drawnAt) * 2.0f;

    const juce::String text(presetLabelTexts[static_cast<size_t>(preset)]);
    const auto font = captionFont.withHeight(76.0f);
    const float textWidth = font.getStringWidthFloat(text);
    // 28 units of padding on each side of the measured text, so the tag widens with the name.
    const auto tag = juce::Rectangle<float>(textWidth + 56.0f, 104.0f).withCentre(centre);
    juce::Path path;
    path.addRoundedRectangle(tag, 26.0f);
    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(palette::ivory, 0.0f, tag.getY(), palette::ivoryShade,
                                                     0.0f, tag.getBottom(), false));
    style.edge = palette::goldDark;
    style.edgeWidth = 5.0f;
    style.shadowOffset = {8.0f, 10.0f};
    style.shadowBlur = 8;
    drawCutout(g, path, style);
    g.setColour(palette::ink);
    g.setFont(font);
    // Drawn 2 units below the tag's centre; useEllipsesIfTooBig is false, so the text is never
    // shortened.
    g.drawText(text, tag.translated(0.0f, 2.0f), juce::Justification::centred, false);
    return image;
}
} // namespace artwork
