/*
 * Paints the two static scenery layers, each at full design size. paintBackground stacks an opaque
 * sky gradient, three ridged hill bands from far to near, and a stage floor strip.
 * paintRainbowBackScenery draws card clouds, trees, a cottage and birds on their own layer, the
 * cards with drop shadows. Neither function depends on the other; both use only the palette, the
 * layout constants and the drawing helpers.
 */
#include "Backdrop.h"

#include "Layout.h"
#include "Painting.h"
#include "Palette.h"

namespace artwork
{
namespace
{
using namespace layout;

// A gentle ridge line: a sum of slow sines, sampled every few units.
juce::Path ridge(float baseY, float amplitude, float phase, float bottom)
{
    // The path starts at the bottom-left corner, follows the ridge across, then drops to the
    // bottom-right corner and closes. Filling it therefore covers everything below the ridge line.
    juce::Path p;
    p.startNewSubPath(0.0f, bottom);
    // Samples are taken every 8 units. The lineTo after the loop closes the path at designWidth
    // even when the last sample falls short of it.
    for (int x = 0; x <= designWidth; x += 8)
    {
        const float t = static_cast<float>(x) / static_cast<float>(designWidth);
        // The three sine weights 0.55, 0.3 and 0.15 sum to 1, so the ridge stays within amplitude
        // of baseY. For example, baseY 960 with amplitude 70 keeps the far hills between y 890 and
        // y 1030.
        const float y = baseY - amplitude * (0.55f * std::sin(t * 5.1f + phase) +
                                             0.3f * std::sin(t * 11.7f + phase * 2.3f) +
                                             0.15f * std::sin(t * 23.0f + phase * 0.7f));
        p.lineTo(static_cast<float>(x), y);
    }
    p.lineTo(static_cast<float>(designWidth), bottom);
    p.closeSubPath();
    return p;
}

// The gradient runs along y only, with x fixed at 0, so the colour depends on height alone.
juce::ColourGradient vertical(juce::Colour top, float topY, juce::Colour bottom, float bottomY)
{
    return juce::ColourGradient(top, 0.0f, topY, bottom, 0.0f, bottomY, false);
}
} // namespace

juce::Image paintBackground()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);

    // The sky runs from skyTop at y 0 to skyHorizon at y 1000, with skyMiddle at 55 percent (about
    // y 550). Below y 1000 the end colour holds.
    auto sky = vertical(palette::skyTop, 0.0f, palette::skyHorizon, 1000.0f);
    sky.addColour(0.55, palette::skyMiddle);
    g.setGradientFill(sky);
    g.fillAll();

    // Hill bands are painted far to near, each with a larger baseY. Nearer hills therefore sit
    // lower on the picture and cover the ones behind.
    g.setGradientFill(vertical(palette::farHills.brighter(0.15f), 860.0f, palette::farHills, 1050.0f));
    g.fillPath(ridge(960.0f, 70.0f, 0.4f, static_cast<float>(designHeight)));

    g.setGradientFill(
        vertical(palette::nearHills.brighter(0.1f), 980.0f, palette::nearHills.darker(0.1f), 1150.0f));
    g.fillPath(ridge(1060.0f, 55.0f, 2.1f, static_cast<float>(designHeight)));

    g.setGradientFill(vertical(palette::meadow, 1120.0f, palette::meadow.darker(0.25f), 1240.0f));
    g.fillPath(ridge(1150.0f, 25.0f, 4.0f, static_cast<float>(designHeight)));

    g.setColour(palette::stageFloor);
    // The floor starts 20 units above apronTop, so it overlaps the meadow edge, and it runs down
    // to the bottom of the image.
    g.fillRect(0, apronTop - 20, designWidth, designHeight - apronTop + 20);
    return image;
}

juce::Image paintRainbowBackScenery()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    // Flat card clouds far away, hung low on the backcloth.
    const juce::Rectangle<float> farClouds[] = {
        {470.0f, 560.0f, 260.0f, 90.0f}, {1420.0f, 470.0f, 300.0f, 100.0f}, {820.0f, 820.0f, 220.0f, 70.0f}};
    // The seed goes up by one per cloud, so each of the three clouds is made with a different
    // seed.
    int seed = 11;
    for (const auto& area : farClouds)
    {
        Cutout style;
        style.fill = juce::FillType(palette::cardWhite.withAlpha(0.85f));
        style.shadowOffset = {4.0f, 5.0f};
        style.shadowBlur = 6;
        style.shadow = juce::Colours::black.withAlpha(0.12f);
        drawCutout(g, makeCloudPath(area, seed++), style);
    }

    // Card trees and a cottage on the meadow between the cloud bank and the plaque.
    struct Tree
    {
        float x, groundY, height;
        bool poplar;
    };
    // Poplars get a narrow crown (0.32 by 0.85 of the height) and other trees a broad one (0.8 by
    // 0.7). For example, the 120-unit poplar at x 1205 gets a crown 38.4 wide starting at x
    // 1185.8, with its top at y 1015.
    const Tree trees[] = {{1205.0f, 1135.0f, 120.0f, true}, {1262.0f, 1128.0f, 86.0f, false},
                          {1440.0f, 1120.0f, 130.0f, true}, {1470.0f, 1126.0f, 80.0f, false},
                          {700.0f, 1000.0f, 70.0f, false},  {760.0f, 1005.0f, 95.0f, true}};
    for (const auto& tree : trees)
    {
        juce::Path crown;
        if (tree.poplar)
            crown.addEllipse(tree.x - tree.height * 0.16f, tree.groundY - tree.height, tree.height * 0.32f,
                             tree.height * 0.85f);
        else
            crown.addEllipse(tree.x - tree.height * 0.4f, tree.groundY - tree.height, tree.height * 0.8f,
                             tree.height * 0.7f);
        juce::Path trunk;
        // The trunk is 8 wide and fills the bottom 30 percent of the height. It is drawn before
        // the crown, which reaches down to 15 or 30 percent above the ground and so covers the
        // trunk's top.
        trunk.addRectangle(tree.x - 4.0f, tree.groundY - tree.height * 0.3f, 8.0f, tree.height * 0.3f);
        g.setColour(palette::woodDark);
        g.fillPath(trunk);
        Cutout style;
        // The crown gradient runs diagonally, from 20 left of the trunk at the crown's top to 20
        // right of it at the ground.
        style.fill = juce::FillType(
            juce::ColourGradient(palette::meadow.darker(0.1f), tree.x - 20.0f, tree.groundY - tree.height,
                                 palette::nearHills.darker(0.5f), tree.x + 20.0f, tree.groundY, false));
        style.shadowOffset = {5.0f, 5.0f};
        style.shadowBlur = 4;
        style.shadow = juce::Colours::black.withAlpha(0.18f);
        drawCutout(g, crown, style);
    }

    const juce::Rectangle<float> cottage(1310.0f, 1062.0f, 92.0f, 62.0f);
    juce::Path walls;
    walls.addRectangle(cottage);
    Cutout wallStyle;
    wallStyle.fill = juce::FillType(palette::ivory);
    wallStyle.edge = palette::woodDark.withAlpha(0.6f);
    wallStyle.edgeWidth = 1.5f;
    wallStyle.shadowOffset = {5.0f, 5.0f};
    wallStyle.shadowBlur = 4;
    drawCutout(g, walls, wallStyle);
    juce::Path roof;
    // The roof overhangs the walls by 12 on each side and peaks 46 above the wall top. Its base
    // sits 4 below the wall top, so it overlaps the walls drawn before it.
    roof.addTriangle(cottage.getX() - 12.0f, cottage.getY() + 4.0f, cottage.getCentreX(),
                     cottage.getY() - 46.0f, cottage.getRight() + 12.0f, cottage.getY() + 4.0f);
    Cutout roofStyle;
    roofStyle.fill = juce::FillType(palette::velvet);
    roofStyle.edge = palette::velvetDark;
    roofStyle.edgeWidth = 1.5f;
    roofStyle.shadowOffset = {4.0f, 4.0f};
    roofStyle.shadowBlur = 3;
    drawCutout(g, roof, roofStyle);
    g.setColour(palette::woodDark);
    // The door is 18 by 30, centred 15 above the wall bottom. The two 16 by 14 windows after it
    // sit 20 in from each side.
    g.fillRect(
        juce::Rectangle<float>(18.0f, 30.0f).withCentre({cottage.getCentreX(), cottage.getBottom() - 15.0f}));
    g.setColour(palette::sunCore.darker(0.1f));
    g.fillRect(
        juce::Rectangle<float>(16.0f, 14.0f).withCentre({cottage.getX() + 20.0f, cottage.getY() + 22.0f}));
    g.fillRect(juce::Rectangle<float>(16.0f, 14.0f)
                   .withCentre({cottage.getRight() - 20.0f, cottage.getY() + 22.0f}));

    // A few birds, drawn as two strokes each.
    g.setColour(palette::navy.withAlpha(0.75f));
    const juce::Point<float> birds[] = {
        {1560.0f, 330.0f}, {1610.0f, 300.0f}, {1650.0f, 345.0f}, {560.0f, 420.0f}};
    for (const auto& bird : birds)
    {
        // Each bird is two quadratic curves meeting at its point, with wing tips 18 out to each
        // side and 4 up.
        juce::Path wings;
        wings.startNewSubPath(bird.translated(-18.0f, -4.0f));
        wings.quadraticTo(bird.translated(-8.0f, -12.0f), bird);
        wings.quadraticTo(bird.translated(8.0f, -12.0f), bird.translated(18.0f, -4.0f));
        g.strokePath(wings,
                     juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return image;
}
} // namespace artwork
