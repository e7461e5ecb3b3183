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
    juce::Path p;
    p.startNewSubPath(0.0f, bottom);
    for (int x = 0; x <= designWidth; x += 8)
    {
        const float t = static_cast<float>(x) / static_cast<float>(designWidth);
        const float y = baseY - amplitude * (0.55f * std::sin(t * 5.1f + phase) +
                                             0.3f * std::sin(t * 11.7f + phase * 2.3f) +
                                             0.15f * std::sin(t * 23.0f + phase * 0.7f));
        p.lineTo(static_cast<float>(x), y);
    }
    p.lineTo(static_cast<float>(designWidth), bottom);
    p.closeSubPath();
    return p;
}

juce::ColourGradient vertical(juce::Colour top, float topY, juce::Colour bottom, float bottomY)
{
    return juce::ColourGradient(top, 0.0f, topY, bottom, 0.0f, bottomY, false);
}
} // namespace

juce::Image paintBackground()
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);

    auto sky = vertical(palette::skyTop, 0.0f, palette::skyHorizon, 1000.0f);
    sky.addColour(0.55, palette::skyMiddle);
    g.setGradientFill(sky);
    g.fillAll();

    g.setGradientFill(vertical(palette::farHills.brighter(0.15f), 860.0f, palette::farHills, 1050.0f));
    g.fillPath(ridge(960.0f, 70.0f, 0.4f, static_cast<float>(designHeight)));

    g.setGradientFill(
        vertical(palette::nearHills.brighter(0.1f), 980.0f, palette::nearHills.darker(0.1f), 1150.0f));
    g.fillPath(ridge(1060.0f, 55.0f, 2.1f, static_cast<float>(designHeight)));

    g.setGradientFill(vertical(palette::meadow, 1120.0f, palette::meadow.darker(0.25f), 1240.0f));
    g.fillPath(ridge(1150.0f, 25.0f, 4.0f, static_cast<float>(designHeight)));

    g.setColour(palette::stageFloor);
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
    return image;
}
} // namespace artwork
