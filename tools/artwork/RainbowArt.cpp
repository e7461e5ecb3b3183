/*
 * Paints the rainbow arc on a 1512 by 929 layer of its own and, on a design-size layer, the cloud
 * bank clipped to rainbowCoverPiece. The rainbow is built from concentric ellipses around layout's
 * centre and radii, moved into the layer's coordinates; each colour band is an even-odd ring
 * between two of them, with pale seams and bright edges drawn over the bands.
 */
#include "RainbowArt.h"

#include "Layout.h"
#include "Painting.h"
#include "Palette.h"

namespace artwork
{
using namespace layout;

juce::Image paintRainbow()
{
    auto image = makeLayer(1512, 929);
    juce::Graphics g(image);
    // Layout gives the centre in design coordinates; subtracting rainbowOrigin makes it local to
    // this layer.
    const juce::Point<float> centre = rainbowCentre - rainbowOrigin.toFloat();
    constexpr float outerGap = 12.0f; // inside the reveal ellipse, so the mask never cuts a band
    constexpr float bandWidth = 21.0f;
    // The feather of the reveal can reach 100 units below the centre line at the right end.
    const float bottom = centre.y + 110.0f;

    juce::Path arch;
    // Shrinks both radii by inset; band n lies between insets 12 + 21n and 12 + 21(n + 1), so the
    // seventh band's inner edge is 12 + 7 × 21 = 159 units in.
    const auto bandEllipse = [&](float inset)
    {
        return juce::Rectangle<float>((rainbowRadiusX - inset) * 2.0f, (rainbowRadiusY - inset) * 2.0f)
            .withCentre(centre);
    };
    arch.addEllipse(bandEllipse(outerGap));
    juce::Path inner;
    inner.addEllipse(bandEllipse(outerGap + bandWidth * 7.0f));
    arch.addPath(inner);
    // Even-odd filling turns the outer and inner ellipses into one ring; this whole-arch ring only
    // casts the shadow.
    arch.setUsingNonZeroWinding(false);

    juce::Graphics::ScopedSaveState state(g);
    // Keeps only the rows down to 110 below the centre, cutting off the lower part of every
    // ellipse.
    g.reduceClipRegion(juce::Rectangle<int>(0, 0, image.getWidth(), static_cast<int>(bottom)));
    drawSoftShadow(g, arch, {10.0f, 14.0f}, 10, juce::Colours::black.withAlpha(0.16f));
    for (size_t band = 0; band < palette::rainbowBands.size(); ++band)
    {
        juce::Path ring;
        ring.addEllipse(bandEllipse(outerGap + bandWidth * static_cast<float>(band)));
        juce::Path hole;
        hole.addEllipse(bandEllipse(outerGap + bandWidth * static_cast<float>(band + 1)));
        ring.addPath(hole);
        ring.setUsingNonZeroWinding(false);
        g.setColour(palette::rainbowBands[band]);
        g.fillPath(ring);
    }
    // Painted card: a pale seam between bands and a light outer edge.
    g.setColour(palette::cardWhite.withAlpha(0.45f));
    // Seams only at the six inner boundaries; the outer and inner edges get the brighter 3-unit
    // lines below.
    for (int band = 1; band < 7; ++band)
        g.drawEllipse(bandEllipse(outerGap + bandWidth * static_cast<float>(band)), 1.5f);
    g.setColour(palette::cardWhite.withAlpha(0.9f));
    g.drawEllipse(bandEllipse(outerGap), 3.0f);
    g.drawEllipse(bandEllipse(outerGap + bandWidth * 7.0f), 3.0f);
    return image;
}

juce::Image paintRainbowCover()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(rainbowCoverPiece);

    struct Puff
    {
        float x, y, r;
    };
    // Six circles shrinking from radius 112 to 58, stepping right and down, over a rounded base
    // block; all are filled together as one outline.
    const Puff puffs[] = {{472.0f, 958.0f, 112.0f}, {600.0f, 1000.0f, 104.0f}, {730.0f, 1022.0f, 98.0f},
                          {862.0f, 1046.0f, 90.0f}, {990.0f, 1070.0f, 80.0f},  {1098.0f, 1110.0f, 58.0f}};
    juce::Path bank;
    for (const auto& puff : puffs)
        bank.addEllipse(puff.x - puff.r, puff.y - puff.r, puff.r * 2.0f, puff.r * 2.0f);
    bank.addRoundedRectangle(388.0f, 1010.0f, 770.0f, 240.0f, 40.0f);

    Cutout style;
    style.fill = juce::FillType(palette::cardWhite);
    style.edge = palette::cloudShade.darker(0.25f);
    style.edgeWidth = 3.0f;
    style.shadowOffset = {10.0f, 12.0f};
    style.shadowBlur = 10;
    style.shadow = juce::Colours::black.withAlpha(0.2f);
    drawCutout(g, bank, style);
    // Within the bank, transparent at y 1000 shading to cloudShade at 1230, darkening its
    // underside.
    fillWithin(g, bank, bank,
               juce::FillType(juce::ColourGradient(juce::Colours::transparentWhite, 0.0f, 1000.0f,
                                                   palette::cloudShade.darker(0.1f), 0.0f, 1230.0f, false)));
    return image;
}
} // namespace artwork
