/*
 * Paints the cut-out actors of the artwork, the sun, two clouds, an eye and a hand, each into its
 * own transparent layer of fixed pixel size made by makeLayer. Every shape is built as a
 * juce::Path and handed to drawCutout with a Cutout style giving fill, edge and shadow, then
 * detail is stroked or filled on top. Each call paints over the earlier ones, so the order of
 * calls sets what lies in front. paintString adds a hanging string with its ring, and paintCloud
 * holds the one recipe both clouds share, varied by layer size, body rectangle and seed.
 */
#include "Actors.h"

#include "Painting.h"
#include "Palette.h"

namespace artwork
{
namespace
{
// Draws a vertical line from topY down to from, 3 px wide, then a 14 px ring centred 4 px below
// from; callers draw it before their shape so the shape covers the line's lower end.
void paintString(juce::Graphics& g, juce::Point<float> from, float topY)
{
    g.setColour(palette::string.withAlpha(0.9f));
    g.drawLine(from.x, topY, from.x, from.y, 3.0f);
    g.setColour(palette::goldDark);
    g.drawEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(from.translated(0.0f, 4.0f)), 3.0f);
}

// Body is the cloud's rectangle inside a width by height layer and seed goes to makeCloudPath; the
// front layer's path is made from seed + 100.
juce::Image paintCloud(int width, int height, juce::Rectangle<float> body, int seed)
{
    auto image = makeLayer(width, height);
    juce::Graphics g(image);
    const auto shape = makeCloudPath(body, seed);
    // Strings hang at a quarter and three quarters of the body width, ending 40 px below the top
    // of the cloud outline.
    for (const float x : {body.getX() + body.getWidth() * 0.25f, body.getX() + body.getWidth() * 0.75f})
        paintString(g, {x, shape.getBounds().getY() + 40.0f}, 0.0f);

    Cutout style;
    style.fill = juce::FillType(palette::cardWhite);
    style.edge = palette::cloudShade.darker(0.2f);
    style.edgeWidth = 2.5f;
    style.shadowOffset = {12.0f, 10.0f};
    style.shadowBlur = 8;
    style.shadow = juce::Colours::black.withAlpha(0.22f);
    drawCutout(g, shape, style);
    // Rain-grey belly, a sunlit top.
    fillWithin(g, shape, shape,
               juce::FillType(juce::ColourGradient(juce::Colours::transparentWhite, 0.0f, body.getCentreY(),
                                                   palette::cloudShade.darker(0.15f), 0.0f, body.getBottom(),
                                                   false)));
    fillWithin(g, shape, shape,
               juce::FillType(juce::ColourGradient(juce::Colours::white, body.getCentreX(), body.getY(),
                                                   juce::Colours::transparentWhite, body.getCentreX(),
                                                   body.getCentreY(), false)));
    // A second card layer in front gives the cut-out depth.
    auto front = makeCloudPath(
        body.reduced(body.getWidth() * 0.18f, 0.0f).withTrimmedTop(body.getHeight() * 0.35f), seed + 100);
    // Copied so the edge stays the same; only fill alpha and a shorter, fainter shadow change.
    Cutout frontStyle = style;
    frontStyle.fill = juce::FillType(palette::cardWhite.withAlpha(0.96f));
    frontStyle.shadowOffset = {6.0f, 8.0f};
    frontStyle.shadowBlur = 6;
    frontStyle.shadow = juce::Colours::black.withAlpha(0.12f);
    drawCutout(g, front, frontStyle);
    fillWithin(g, front, front,
               juce::FillType(juce::ColourGradient(juce::Colours::transparentWhite, 0.0f,
                                                   front.getBounds().getCentreY(), palette::cloudShade, 0.0f,
                                                   front.getBounds().getBottom(), false)));
    return image;
}
} // namespace

juce::Image paintSun()
{
    // 596 by 592, the pixel size the ResourceTable test reads from the Sun_png header.
    auto image = makeLayer(596, 592);
    juce::Graphics g(image);
    const juce::Point<float> centre(291.0f, 340.0f);
    constexpr float discRadius = 128.0f;
    // Drawn first, so the rays and disc paint over it.
    paintString(g, {centre.x, centre.y - 200.0f}, 0.0f);

    // Rays: alternating long and short paper flames.
    juce::Path rays;
    // Sixteen rays 22.5 degrees apart; each base spans 0.9 of its share, leaving a small gap
    // between neighbours.
    constexpr int rayCount = 16;
    for (int i = 0; i < rayCount; ++i)
    {
        const float angle = juce::MathConstants<float>::twoPi * static_cast<float>(i) / rayCount;
        const float length = (i % 2 == 0) ? 208.0f : 172.0f;
        const float half = juce::MathConstants<float>::pi / rayCount * 0.9f;
        // Angle 0 points straight up and angles grow clockwise, since y grows downwards in the
        // image.
        auto at = [&](float a, float r)
        { return centre + juce::Point<float>(std::sin(a), -std::cos(a)) * r; };
        // Bases start 10 px inside the disc radius so the disc drawn next hides them; the side
        // control points sit at 0.55 of disc radius plus length, 184.8 px for a long ray.
        rays.startNewSubPath(at(angle - half, discRadius - 10.0f));
        rays.quadraticTo(at(angle - half * 0.2f, (discRadius + length) * 0.55f), at(angle, length));
        rays.quadraticTo(at(angle + half * 0.2f, (discRadius + length) * 0.55f),
                         at(angle + half, discRadius - 10.0f));
        rays.closeSubPath();
    }
    Cutout rayStyle;
    // The radial gradient's 210 px radius just exceeds the 208 px long rays.
    rayStyle.fill = juce::FillType(juce::ColourGradient(palette::sunCore, centre.x, centre.y, palette::sunRim,
                                                        centre.x, centre.y - 210.0f, true));
    rayStyle.edge = palette::sunRim.darker(0.2f);
    rayStyle.edgeWidth = 2.0f;
    rayStyle.shadowOffset = {10.0f, 12.0f};
    rayStyle.shadowBlur = 9;
    rayStyle.shadow = juce::Colours::black.withAlpha(0.2f);
    drawCutout(g, rays, rayStyle);

    juce::Path disc;
    disc.addEllipse(juce::Rectangle<float>(discRadius * 2.0f, discRadius * 2.0f).withCentre(centre));
    Cutout discStyle;
    discStyle.fill = juce::FillType(juce::ColourGradient(palette::sunCore.brighter(0.3f), centre.x - 40.0f,
                                                         centre.y - 50.0f, palette::sunCore.darker(0.08f),
                                                         centre.x, centre.y + discRadius, true));
    discStyle.edge = palette::sunRim;
    discStyle.edgeWidth = 4.0f;
    discStyle.shadowOffset = {6.0f, 8.0f};
    discStyle.shadowBlur = 6;
    drawCutout(g, disc, discStyle);

    // A sleepy, content face.
    g.setColour(palette::sunRim.darker(0.45f));
    for (const float side : {-1.0f, 1.0f})
    {
        juce::Path eye;
        eye.startNewSubPath(centre.x + side * 62.0f - 24.0f, centre.y - 22.0f);
        eye.quadraticTo(centre.x + side * 62.0f, centre.y - 4.0f, centre.x + side * 62.0f + 24.0f,
                        centre.y - 22.0f);
        g.strokePath(eye,
                     juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    juce::Path smile;
    smile.startNewSubPath(centre.x - 40.0f, centre.y + 40.0f);
    // The smile sags 19 px, half of its control point's 38 px offset.
    smile.quadraticTo(centre.x, centre.y + 78.0f, centre.x + 40.0f, centre.y + 40.0f);
    g.strokePath(smile,
                 juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Translucent cheeks 82 px either side, 30 px below the centre.
    g.setColour(juce::Colour(0xfff27a4a).withAlpha(0.35f));
    for (const float side : {-1.0f, 1.0f})
        g.fillEllipse(
            juce::Rectangle<float>(46.0f, 28.0f).withCentre({centre.x + side * 82.0f, centre.y + 30.0f}));
    return image;
}

juce::Image paintLeftCloud()
{
    // Strings for this body hang at x 376.25 and 648.75.
    return paintCloud(823, 591, {240.0f, 88.0f, 545.0f, 226.0f}, 21);
}

juce::Image paintRightCloud()
{
    return paintCloud(736, 526, {40.0f, 88.0f, 555.0f, 226.0f}, 37);
}

juce::Image paintEye()
{
    auto image = makeLayer(767, 549);
    juce::Graphics g(image);
    const juce::Point<float> centre(400.0f, 215.0f);
    constexpr float halfWidth = 235.0f;
    constexpr float halfHeight = 112.0f;

    juce::Path almond;
    almond.startNewSubPath(centre.x - halfWidth, centre.y);
    // With both upper control points 1.35 half-heights up, the cubic peaks at 0.75 of that, about
    // 113 px above the centre; the lower lid reaches about 109 px below.
    almond.cubicTo(centre.x - halfWidth * 0.5f, centre.y - halfHeight * 1.35f, centre.x + halfWidth * 0.5f,
                   centre.y - halfHeight * 1.35f, centre.x + halfWidth, centre.y);
    almond.cubicTo(centre.x + halfWidth * 0.5f, centre.y + halfHeight * 1.3f, centre.x - halfWidth * 0.5f,
                   centre.y + halfHeight * 1.3f, centre.x - halfWidth, centre.y);
    almond.closeSubPath();

    Cutout white;
    white.fill =
        juce::FillType(juce::ColourGradient(palette::cardWhite, centre.x, centre.y - 40.0f,
                                            palette::cloudShade, centre.x, centre.y + halfHeight, false));
    white.edge = palette::ink;
    white.edgeWidth = 6.0f;
    white.shadowOffset = {10.0f, 14.0f};
    white.shadowBlur = 9;
    white.shadow = juce::Colours::black.withAlpha(0.25f);
    drawCutout(g, almond, white);

    {
        // Everything until the block ends is clipped to the almond: iris, pupil, highlights and
        // lid shadow; the lashes and brow after it are not.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(almond);
        const juce::Point<float> irisCentre = centre.translated(-18.0f, 6.0f);
        constexpr float irisRadius = 84.0f;
        // A radial gradient from the light centre to the dark colour at irisRadius, with a mid
        // tone halfway.
        juce::ColourGradient iris(juce::Colour(0xff7cc3c2), irisCentre.x, irisCentre.y,
                                  juce::Colour(0xff2c6f8e), irisCentre.x + irisRadius, irisCentre.y, true);
        iris.addColour(0.5, juce::Colour(0xff4aa3b0));
        g.setGradientFill(iris);
        g.fillEllipse(juce::Rectangle<float>(irisRadius * 2.0f, irisRadius * 2.0f).withCentre(irisCentre));
        g.setColour(juce::Colour(0xff1c3f55));
        g.drawEllipse(juce::Rectangle<float>(irisRadius * 2.0f, irisRadius * 2.0f).withCentre(irisCentre),
                      5.0f);
        // Iris fibres.
        g.setColour(juce::Colour(0xff235a73).withAlpha(0.5f));
        // 24 fibres from radius 40 to 78, between the 36 px pupil and the 84 px iris edge.
        for (int i = 0; i < 24; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * static_cast<float>(i) / 24.0f;
            g.drawLine(juce::Line<float>(irisCentre + juce::Point<float>(std::cos(a), std::sin(a)) * 40.0f,
                                         irisCentre + juce::Point<float>(std::cos(a), std::sin(a)) * 78.0f),
                       2.0f);
        }
        g.setColour(palette::ink);
        g.fillEllipse(juce::Rectangle<float>(72.0f, 72.0f).withCentre(irisCentre));
        g.setColour(juce::Colours::white.withAlpha(0.9f));
        g.fillEllipse(juce::Rectangle<float>(30.0f, 24.0f).withCentre(irisCentre.translated(-28.0f, -30.0f)));
        g.fillEllipse(juce::Rectangle<float>(12.0f, 10.0f).withCentre(irisCentre.translated(30.0f, 26.0f)));
        // Shadow of the upper lid.
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.3f), 0.0f,
                                               centre.y - halfHeight, juce::Colours::transparentBlack, 0.0f,
                                               centre.y - halfHeight * 0.3f, false));
        g.fillRect(image.getBounds());
    }

    // Lashes along the upper lid and a brow above it.
    g.setColour(palette::ink);
    for (int i = 0; i < 9; ++i)
    {
        // t from 0.1 to 0.9 over 9 lashes covers the middle 80 % of the width; lidY follows the
        // upper lid peak of 0.75 times 1.35 times 112, about 113 px, scaled by a sine across the
        // eye.
        const float t = 0.1f + 0.8f * static_cast<float>(i) / 8.0f;
        const float x = centre.x - halfWidth + 2.0f * halfWidth * t;
        const float lidY =
            centre.y - halfHeight * 1.35f * 0.75f * std::sin(t * juce::MathConstants<float>::pi) * 1.02f;
        // Lashes lean outwards, from -24 px at the left end to +24 px at the right.
        const float lean = (t - 0.5f) * 60.0f;
        juce::Path lash;
        lash.startNewSubPath(x, lidY + 6.0f);
        lash.quadraticTo(x + lean * 0.3f, lidY - 22.0f, x + lean, lidY - 44.0f);
        g.strokePath(lash,
                     juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // The second quadratic returns to the start above the first, closing a crescent.
    juce::Path brow;
    brow.startNewSubPath(centre.x - 210.0f, centre.y - 150.0f);
    brow.quadraticTo(centre.x - 20.0f, centre.y - 235.0f, centre.x + 220.0f, centre.y - 165.0f);
    brow.quadraticTo(centre.x - 20.0f, centre.y - 212.0f, centre.x - 210.0f, centre.y - 150.0f);
    Cutout browStyle;
    browStyle.fill = juce::FillType(palette::ink.withAlpha(0.92f));
    browStyle.shadowOffset = {6.0f, 8.0f};
    browStyle.shadowBlur = 5;
    drawCutout(g, brow, browStyle);
    return image;
}

juce::Image paintHand()
{
    auto image = makeLayer(633, 309);
    juce::Graphics g(image);
    // Lifted so that its shadow ends above the caption cards of the front board.
    g.addTransform(juce::AffineTransform::translation(0.0f, -16.0f));
    const juce::Colour skin(0xfff3c9a0);
    const juce::Colour skinShade(0xffd99c72);

    // A hand pointing left, towards the eye, out of a frilled cuff on the right.
    juce::Path hand;
    hand.startNewSubPath(470.0f, 88.0f); // top of wrist
    hand.cubicTo(420.0f, 70.0f, 370.0f, 72.0f, 330.0f, 90.0f);
    hand.lineTo(190.0f, 96.0f);                                   // top of index finger
    hand.cubicTo(160.0f, 97.0f, 152.0f, 132.0f, 188.0f, 134.0f);  // fingertip
    hand.lineTo(300.0f, 136.0f);                                  // underside of finger
    hand.cubicTo(290.0f, 150.0f, 292.0f, 166.0f, 304.0f, 172.0f); // middle finger curled
    hand.cubicTo(292.0f, 184.0f, 296.0f, 202.0f, 310.0f, 206.0f); // ring finger curled
    hand.cubicTo(300.0f, 218.0f, 306.0f, 236.0f, 322.0f, 238.0f); // little finger curled
    hand.cubicTo(360.0f, 250.0f, 420.0f, 246.0f, 470.0f, 226.0f); // palm heel
    hand.closeSubPath();

    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(skin, 300.0f, 90.0f, skinShade, 300.0f, 250.0f, false));
    style.edge = juce::Colour(0xff8a5536);
    style.edgeWidth = 4.0f;
    style.shadowOffset = {10.0f, 14.0f};
    style.shadowBlur = 9;
    style.shadow = juce::Colours::black.withAlpha(0.25f);
    drawCutout(g, hand, style);

    // Thumb over the curled fingers, knuckle creases, a fingernail.
    juce::Path thumb;
    thumb.startNewSubPath(420.0f, 128.0f);
    thumb.cubicTo(380.0f, 120.0f, 330.0f, 128.0f, 300.0f, 146.0f);
    thumb.cubicTo(290.0f, 154.0f, 300.0f, 170.0f, 316.0f, 166.0f);
    thumb.cubicTo(350.0f, 160.0f, 390.0f, 162.0f, 430.0f, 170.0f);
    thumb.closeSubPath();
    // Copies the hand style, keeping its edge colour and shadow tint, with a thinner edge and a
    // shorter shadow.
    Cutout thumbStyle = style;
    thumbStyle.fill = juce::FillType(
        juce::ColourGradient(skin.brighter(0.05f), 360.0f, 125.0f, skinShade, 360.0f, 172.0f, false));
    thumbStyle.shadowOffset = {3.0f, 5.0f};
    thumbStyle.shadowBlur = 4;
    thumbStyle.edgeWidth = 3.0f;
    drawCutout(g, thumb, thumbStyle);
    // Two knuckle creases across the index finger, between its top at y 96 and underside at y 136;
    // then a light fingernail near the tip.
    g.setColour(juce::Colour(0xff8a5536).withAlpha(0.7f));
    g.drawLine(246.0f, 100.0f, 244.0f, 128.0f, 2.5f);
    g.drawLine(226.0f, 100.0f, 224.0f, 128.0f, 2.0f);
    g.setColour(juce::Colours::white.withAlpha(0.55f));
    g.fillRoundedRectangle(166.0f, 102.0f, 20.0f, 14.0f, 6.0f);

    // Frilled cuff and a bit of sleeve.
    juce::Path cuff;
    cuff.startNewSubPath(468.0f, 60.0f);
    // Nine scallops, each 25 px tall and bulging to x 450, run down from y 60 to y 285 before the
    // outline closes along x 500.
    for (int i = 0; i <= 8; ++i)
    {
        const float y = 60.0f + 25.0f * static_cast<float>(i);
        cuff.quadraticTo(450.0f, y + 12.5f, 468.0f, y + 25.0f);
    }
    cuff.lineTo(500.0f, 260.0f);
    cuff.lineTo(500.0f, 60.0f);
    cuff.closeSubPath();
    Cutout cuffStyle;
    cuffStyle.fill = juce::FillType(palette::cardWhite);
    cuffStyle.edge = palette::cloudShade.darker(0.3f);
    cuffStyle.edgeWidth = 3.0f;
    cuffStyle.shadowOffset = {6.0f, 8.0f};
    cuffStyle.shadowBlur = 6;
    drawCutout(g, cuff, cuffStyle);
    // Drawn after the cuff, the sleeve from x 498 covers the cuff's straight right side at x 500.
    juce::Path sleeve;
    sleeve.addRoundedRectangle(498.0f, 52.0f, 60.0f, 216.0f, 14.0f);
    Cutout sleeveStyle;
    sleeveStyle.fill = juce::FillType(
        juce::ColourGradient(palette::navy.brighter(0.4f), 0.0f, 52.0f, palette::navy, 0.0f, 268.0f, false));
    sleeveStyle.edge = palette::navy.darker(0.4f);
    sleeveStyle.edgeWidth = 3.0f;
    sleeveStyle.shadowOffset = {8.0f, 10.0f};
    sleeveStyle.shadowBlur = 7;
    drawCutout(g, sleeve, sleeveStyle);
    g.setColour(palette::gold);
    // Three gold buttons down the sleeve's middle at x 516.
    for (const float y : {110.0f, 160.0f, 210.0f})
        g.fillEllipse(juce::Rectangle<float>(12.0f, 12.0f).withCentre({516.0f, y}));
    return image;
}
} // namespace artwork
