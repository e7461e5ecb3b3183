/*
 * Paints the stage frame: a velvet valance of swags hanging between tie points, and wooden pillars
 * at both sides. valanceEdgeAt defines the swag curve, and the outline, the folds, the gold cord
 * and the tassels all follow it, so they line up at the same tie points. paintValance produces the
 * drapery alone on its own layer; paintBorder draws shadows, pillars and the gain card, then lays
 * that valance layer over them last.
 */
#include "Proscenium.h"

#include "Layout.h"
#include "Painting.h"
#include "Palette.h"

namespace artwork
{
namespace
{
using namespace layout;

// Each swag spans 240 units; ties fall at x = 120, 360, 600 and so on, and the lowest points at
// multiples of 240.
constexpr float swagWidth = 240.0f;
constexpr float tieY = 94.0f;

// The lower edge of the drapery: a row of swags hanging between tie points.
float valanceEdgeAt(float x)
{
    const float phase = std::fmod(x + swagWidth * 0.5f, swagWidth) / swagWidth; // 0 and 1 at tie points
    // At x = 0 the phase is 0.5 and sin gives 1, so the edge is at valanceDepth − 8; at x = 120
    // the phase is 0 and the edge rises to tieY, 94.
    return tieY + (valanceDepth - 8.0f - tieY) * std::sin(phase * juce::MathConstants<float>::pi);
}

juce::Path valanceShape()
{
    juce::Path p;
    // The top edge runs across the full width, then the swag edge is sampled every 4 units from
    // right to left, and closeSubPath returns to the top-left corner.
    p.startNewSubPath(0.0f, 0.0f);
    p.lineTo(static_cast<float>(designWidth), 0.0f);
    for (int x = designWidth; x >= 0; x -= 4)
        p.lineTo(static_cast<float>(x), valanceEdgeAt(static_cast<float>(x)));
    p.closeSubPath();
    return p;
}

void paintFolds(juce::Graphics& g, const juce::Path& shape)
{
    // Vertical folds: each swag has a light crest and dark troughs towards its ties.
    juce::ColourGradient folds(palette::velvetDark, 0.0f, 0.0f, palette::velvetDark, swagWidth, 0.0f, false);
    // Across one swag: dark at both ends, velvet at 22 % and 78 %, lightest in the middle.
    folds.addColour(0.22, palette::velvet);
    folds.addColour(0.5, palette::velvetLight);
    folds.addColour(0.78, palette::velvet);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(shape);
    // Starting at −120 shifts each copy so its dark ends fall on the tie points and its light
    // middle under each swag's lowest point; the clip keeps the fills inside the valance.
    for (float x = -swagWidth * 0.5f; x < static_cast<float>(designWidth); x += swagWidth)
    {
        auto f = folds;
        f.point1.x += x;
        f.point2.x += x;
        g.setGradientFill(f);
        g.fillRect(juce::Rectangle<float>(x, 0.0f, swagWidth, valanceDepth + 4.0f));
    }
    // Shade towards the top, where the cloth gathers under the beam.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.35f), 0.0f, 0.0f,
                                           juce::Colours::transparentBlack, 0.0f, 55.0f, false));
    // Still under the valance clip, so only the cloth darkens, fading out 55 units down.
    g.fillRect(0, 0, designWidth, 60);
}

void paintTrimAndTassels(juce::Graphics& g)
{
    juce::Path edge;
    // The cord follows the swag edge 6 units higher.
    edge.startNewSubPath(0.0f, valanceEdgeAt(0.0f) - 6.0f);
    for (int x = 0; x <= designWidth; x += 4)
        edge.lineTo(static_cast<float>(x), valanceEdgeAt(static_cast<float>(x)) - 6.0f);
    g.setColour(palette::goldDark);
    // Three strokes of the same line, dark and 9 wide shifted down, gold and 7 wide, and a 2-wide
    // highlight shifted up, give the cord a rounded look.
    g.strokePath(edge, juce::PathStrokeType(9.0f), juce::AffineTransform::translation(0.0f, 1.5f));
    g.setColour(palette::gold);
    g.strokePath(edge, juce::PathStrokeType(7.0f));
    g.setColour(palette::goldLight.withAlpha(0.8f));
    g.strokePath(edge, juce::PathStrokeType(2.0f), juce::AffineTransform::translation(0.0f, -1.5f));

    // A tassel at every tie point.
    for (float x = swagWidth * 0.5f; x < static_cast<float>(designWidth); x += swagWidth)
    {
        // x runs over the tie points found in valanceEdgeAt (120, 360 and on); the head's top sits
        // 8 units above tieY.
        const float top = tieY - 8.0f;
        juce::Path tassel;
        tassel.addEllipse(x - 9.0f, top, 18.0f, 16.0f);
        // Below the round head a body widens from 10 units across to 22, its lower edge bowing
        // down towards valanceDepth + 2.
        tassel.startNewSubPath(x - 5.0f, top + 14.0f);
        tassel.lineTo(x + 5.0f, top + 14.0f);
        tassel.lineTo(x + 11.0f, valanceDepth - 2.0f);
        tassel.quadraticTo(x, valanceDepth + 2.0f, x - 11.0f, valanceDepth - 2.0f);
        tassel.closeSubPath();
        Cutout style;
        style.fill = juce::FillType(juce::ColourGradient(palette::goldLight, x - 10.0f, 0.0f,
                                                         palette::goldDark, x + 12.0f, 0.0f, false));
        style.edge = palette::goldDark;
        style.edgeWidth = 1.5f;
        style.shadowOffset = {3.0f, 4.0f};
        style.shadowBlur = 3;
        drawCutout(g, tassel, style);
        g.setColour(palette::goldDark.withAlpha(0.7f));
        // Five fringe strands fanning out, 2.6 units apart at the top and 4 apart at the bottom.
        for (int i = -2; i <= 2; ++i)
            g.drawLine(x + 2.6f * static_cast<float>(i), top + 22.0f, x + 4.0f * static_cast<float>(i),
                       valanceDepth - 4.0f, 1.2f);
    }
}

// Fills a pillar with wood and grain, then marks the edge that faces the stage; innerEdgeOnRight
// picks which side gets the dark strip and the gold bead.
void paintPillar(juce::Graphics& g, juce::Rectangle<float> area, bool innerEdgeOnRight)
{
    g.setGradientFill(juce::ColourGradient(palette::woodLight, area.getX(), 0.0f, palette::wood,
                                           area.getRight(), 0.0f, false));
    g.fillRect(area);
    // Long grain: faint darker streaks.
    juce::Random random(innerEdgeOnRight ? 3 : 4);
    for (int i = 0; i < 26; ++i)
    {
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        g.setColour(palette::woodDark.withAlpha(0.06f + 0.08f * random.nextFloat()));
        g.fillRect(
            juce::Rectangle<float>(x, area.getY(), 1.0f + 3.0f * random.nextFloat(), area.getHeight()));
    }
    // The edge towards the stage throws a shadow onto the backcloth and carries a gold bead.
    const float edgeX = innerEdgeOnRight ? area.getRight() : area.getX();
    const float inward = innerEdgeOnRight ? -1.0f : 1.0f;
    g.setColour(palette::woodDark);
    g.fillRect(juce::Rectangle<float>(edgeX + (innerEdgeOnRight ? -14.0f : 0.0f), area.getY(), 14.0f,
                                      area.getHeight()));
    g.setColour(palette::gold);
    // The bead is 6 wide and centred 18 units from the inner edge; the highlight covers its
    // left-hand part on either pillar.
    g.fillRect(juce::Rectangle<float>(edgeX + inward * 18.0f - 3.0f, area.getY(), 6.0f, area.getHeight()));
    g.setColour(palette::goldLight.withAlpha(0.7f));
    g.fillRect(juce::Rectangle<float>(edgeX + inward * 18.0f - 2.0f, area.getY(), 2.0f, area.getHeight()));
}

void paintInputInset(juce::Graphics& g)
{
    // The card that carries the gain caption, read-out and fader slot.
    const juce::Rectangle<float> inset(150.0f, 196.0f, 170.0f, 1030.0f);
    juce::Path card;
    card.addRoundedRectangle(inset, 18.0f);
    Cutout style;
    style.fill = juce::FillType(juce::ColourGradient(palette::ivory, inset.getX(), 0.0f, palette::ivoryShade,
                                                     inset.getRight(), 0.0f, false));
    style.edge = palette::goldDark;
    style.edgeWidth = 3.0f;
    style.shadowOffset = {5.0f, 7.0f};
    drawCutout(g, card, style);
}
} // namespace

juce::Image paintValance()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    const auto shape = valanceShape();
    // Flat velvet first, then the folds clipped to the same outline, then the cord and tassels
    // over its edge.
    g.setColour(palette::velvet);
    g.fillPath(shape);
    paintFolds(g, shape);
    paintTrimAndTassels(g);
    return image;
}

// valance is drawn last at (0, 0) without scaling, so it covers the tops of both pillars and
// should be the design-size layer from paintValance.
juce::Image paintBorder(const juce::Image& valance)
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);

    // The drapery's shadow falls on the backcloth just below it.
    juce::Path shadow = valanceShape();
    // The valance outline's shadow is pushed 16 units down onto the area below the drapery.
    drawSoftShadow(g, shadow, {0.0f, 16.0f}, 14, juce::Colours::black.withAlpha(0.25f));

    juce::Path leftPillar, rightPillar;
    leftPillar.addRectangle(0.0f, 0.0f, static_cast<float>(leftPillarRight),
                            static_cast<float>(designHeight));
    rightPillar.addRectangle(static_cast<float>(rightPillarLeft), 0.0f,
                             static_cast<float>(designWidth - rightPillarLeft),
                             static_cast<float>(designHeight));
    // Each pillar's shadow falls inward towards the stage; the pillars painted next cover the
    // parts beneath themselves.
    drawSoftShadow(g, leftPillar, {14.0f, 0.0f}, 12, juce::Colours::black.withAlpha(0.35f));
    drawSoftShadow(g, rightPillar, {-14.0f, 0.0f}, 12, juce::Colours::black.withAlpha(0.35f));
    paintPillar(g, leftPillar.getBounds(), true);
    paintPillar(g, rightPillar.getBounds(), false);
    paintInputInset(g);

    g.drawImageAt(valance, 0, 0);
    return image;
}
} // namespace artwork
