// The editor's picture: the composed background with its rainbow, the scene that
// follows the controls, and the output lights.
#include "editor/EditorLayout.h"
#include "editor/VodovuzIredivEditor.h"

#include <cmath>

using namespace editorlayout;

// Redraws the rainbow at the current stretch into rainbowLayer, an opaque image the size of the
// rainbow area created on first use. It then drops the scaled background, so the next
// drawBackground rebuilds it with the new rainbow; with no rainbow area nothing is drawn.
void VodovuzIredivAudioProcessorEditor::drawFullBackgroundImage()
{
    const auto area = artwork->rainbowArea;
    if (!rainbowLayer.isValid() && !area.isEmpty())
        rainbowLayer = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    if (rainbowLayer.isValid())
    {
        juce::Graphics g(rainbowLayer);
        g.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                          static_cast<float>(-area.getY())));
        drawRainbow(g, stretchParam->get());
    }
    scaledBackground = {};
}

// The unscaled 2400 × 1600 picture: the static composition, the rainbow layer over its area, then
// the version text.
juce::Image VodovuzIredivAudioProcessorEditor::getComposedBackground() const
{
    juce::Image composed(juce::Image::RGB, designWidth, designHeight, false);
    juce::Graphics g(composed);
    g.drawImageAt(artwork->staticComposition, 0, 0);
    g.drawImageAt(rainbowLayer, artwork->rainbowArea.getX(), artwork->rainbowArea.getY());
    drawVersion(g);
    return composed;
}

// The background is cached at the display's physical resolution and rebuilt only when it was
// dropped or the pixel scale changed. For a 750 × 500 window at pixel scale 2, the cache is 1500 ×
// 1000 and is drawn back at scale 0.5, one cached pixel per physical pixel.
void VodovuzIredivAudioProcessorEditor::drawBackground(juce::Graphics& g)
{
    // The window's pixels per unit of its own coordinates (more than 1 on a HiDPI display
    // or under a host's content scale).
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto transform = contentComponent.getTransform();
    if (!scaledBackground.isValid() || scaledBackgroundScale != pixelScale)
    {
        const int width = juce::roundToInt(std::ceil(static_cast<float>(getWidth()) * pixelScale));
        const int height = juce::roundToInt(std::ceil(static_cast<float>(getHeight()) * pixelScale));
        if (width <= 0 || height <= 0)
            return;
        scaledBackground = juce::Image(juce::Image::RGB, width, height, true);
        juce::Graphics sg(scaledBackground);
        sg.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        // The content transform maps design space into the window; following it with the pixel
        // scale maps it into the cache's pixels.
        sg.addTransform(transform.followedBy(juce::AffineTransform::scale(pixelScale)));
        sg.reduceClipRegion(designBounds());
        sg.drawImageAt(artwork->staticComposition, 0, 0);
        sg.drawImageAt(rainbowLayer, artwork->rainbowArea.getX(), artwork->rainbowArea.getY());
        drawVersion(sg);
        scaledBackgroundScale = pixelScale;
    }
    juce::Graphics::ScopedSaveState saved(g);
    // Only the design area, mapped into the window, is painted from the cache.
    g.reduceClipRegion(designBounds().toFloat().transformedBy(transform).getSmallestIntegerContainer());
    g.drawImageTransformed(scaledBackground, juce::AffineTransform::scale(1.0f / pixelScale));
}

void VodovuzIredivAudioProcessorEditor::drawRainbow(juce::Graphics& g, float stretch) const
{
    const auto area = artwork->rainbowArea;
    if (area.isEmpty())
        return;

    // The reveal mask: a pie of the ellipse around (1100, 900) swept clockwise from its
    // left end, further the longer the stretch, with a feathered leading edge. Only the
    // rainbow's own area is masked, so the mask is drawn in that area's coordinates.
    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg(mask);
        mg.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                           static_cast<float>(-area.getY())));
        const double k = juce::MathConstants<double>::halfPi;
        // a is the angle of the point (700·sin((s−1)·π/2), 650·sin(s·π/2)), and the arc ends at
        // 2.5π − a. Stretch 0 gives a = π and an end of 4.712389, the start angle, so nothing is
        // revealed; stretch 1 gives a = π/2 and an end of 2π, the ellipse's top at (1100, 250).
        const double a = std::atan2(650.0 * std::sin(stretch * k), 700.0 * std::sin((stretch - 1.0) * k));
        juce::Path pie;
        pie.startNewSubPath(1100.0f, 900.0f);
        pie.lineTo(400.0f, 900.0f);
        pie.addCentredArc(1100.0f, 900.0f, 700.0f, 650.0f, 0.0f, 4.712389f,
                          static_cast<float>(2.5 * juce::MathConstants<double>::pi - a), false);
        const auto end = pie.getCurrentPosition();
        pie.closeSubPath();
        mg.setColour(juce::Colours::black);
        mg.fillPath(pie);

        // (dx, dy) is 100 units along the direction of the sweep: straight up at stretch 0, to the
        // right at stretch 1. The feather fades from black at the arc's end to transparent 100
        // units ahead of it.
        const float dx = static_cast<float>(100.0 * std::sin(stretch * k));
        const float dy = static_cast<float>(-100.0 * std::cos(stretch * k));
        juce::Path feather;
        feather.startNewSubPath(1100.0f, 900.0f);
        feather.lineTo(1100.0f + dx, 900.0f + dy);
        feather.lineTo(end.x + dx, end.y + dy);
        feather.lineTo(end);
        feather.closeSubPath();
        mg.setGradientFill(juce::ColourGradient(juce::Colours::black, end.x, end.y,
                                                juce::Colours::transparentBlack, end.x + dx, end.y + dy,
                                                false));
        mg.fillPath(feather);
    }

    // What lies under the rainbow, the rainbow through the mask, what lies over it.
    g.drawImageAt(artwork->underRainbow, area.getX(), area.getY());
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(mask, juce::AffineTransform::translation(static_cast<float>(area.getX()),
                                                                    static_cast<float>(area.getY())));
        g.drawImageAt(artwork->underWithRainbow, area.getX(), area.getY());
    }
    g.drawImageAt(artwork->overRainbow, area.getX(), area.getY());
}

void VodovuzIredivAudioProcessorEditor::drawVersion(juce::Graphics& g) const
{
    // For a window 500 high the font is 35.2 units, which the 500/1600 scale shows as 11 pixels.
    // The text's right edge is at 2390, 10 units in from the design's right side, and its top is 5
    // units down.
    if (getHeight() <= 0)
        return;
    // 11 pixels on screen whenever the window's height sets the scale.
    const juce::Font font("Verdana", 17600.0f / static_cast<float>(getHeight()), juce::Font::plain);
    const int width = static_cast<int>(font.getStringWidthFloat(versionText));
    g.setColour(juce::Colours::darkgrey);
    g.setFont(font);
    g.drawText(versionText, 2390 - width, 5, width, static_cast<int>(font.getHeight()),
               juce::Justification::centred, true);
}

void VodovuzIredivAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Drawn before the content transform is added, because drawBackground applies that transform
    // itself.
    drawBackground(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.addTransform(contentComponent.getTransform());
    g.reduceClipRegion(designBounds());
    drawScene(g);
    // lightsForLevel returns 0 to 3, always a valid index into the four lights.
    g.drawImageAt(artwork->lights[static_cast<size_t>(lightsForLevel(chamberProcessor.getMaxOutput_dB()))],
                  lightsPosition.x, lightsPosition.y);
}

// Each element is drawn as back piece, moving image, then cover piece, so the cover hides the
// moving image where it passes behind. At v 0 the sun is at y 7 and the clouds at y −250; at v 1
// the sun is at y −243 and the clouds at y 0.
void VodovuzIredivAudioProcessorEditor::drawScene(juce::Graphics& g) const
{
    const auto drawPiece = [&g](const juce::Image& piece, juce::Rectangle<int> where)
    { g.drawImageAt(piece, where.getX(), where.getY()); };

    // The sun rises out of sight as the mix gets wetter; the clouds come down.
    const double v = wetDrySlider.getValue();
    drawPiece(artwork->sunBack, sunBackPiece);
    g.drawImageAt(artwork->sun, 828, static_cast<int>(7.0 - 250.0 * v));
    drawPiece(artwork->sunCover, sunCoverPiece);
    drawPiece(artwork->leftCloudBack, leftCloudBackPiece);
    g.drawImageAt(artwork->leftCloud, 154, static_cast<int>(250.0 * (v - 1.0)));
    drawPiece(artwork->leftCloudCover, leftCloudCoverPiece);
    drawPiece(artwork->rightCloudBack, rightCloudBackPiece);
    g.drawImageAt(artwork->rightCloud, 1340, static_cast<int>(250.0 * (v - 1.0)));
    drawPiece(artwork->rightCloudCover, rightCloudCoverPiece);

    // The eye and the hand drift apart with the pre-delay.
    const double p = preDelaySlider.getValue();
    // A pre-delay of 100 moves the eye to x 623 and the hand to x 937.
    g.drawImageAt(artwork->eye, static_cast<int>(643.0 - 0.2 * p), 620);
    g.drawImageAt(artwork->hand, static_cast<int>(917.0 + 0.2 * p), 943);
}

int VodovuzIredivAudioProcessorEditor::lightsForLevel(double levelDb)
{
    // The negated test sends NaN, as well as levels at or below −36 dB, to index 0. For example,
    // −20 dB gives 1, −5 dB gives 2 and −3 dB gives 3.
    if (!(levelDb > -36.0))
        return 0;
    if (levelDb < -12.0)
        return 1;
    if (levelDb < -3.0)
        return 2;
    return 3;
}

// Maps the lights' design-space rectangle into component coordinates and rounds it outward, so a
// repaint covers every partly covered pixel. The all-off image's size stands for all four steps.
juce::Rectangle<int> VodovuzIredivAudioProcessorEditor::getLightsArea() const
{
    const auto lights = artwork->lights[0].getBounds().toFloat() + lightsPosition.toFloat();
    const auto transformed = lights.transformedBy(contentComponent.getTransform());
    return juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(std::floor(transformed.getX())),
                                                    static_cast<int>(std::floor(transformed.getY())),
                                                    static_cast<int>(std::ceil(transformed.getRight())),
                                                    static_cast<int>(std::ceil(transformed.getBottom())));
}

void VodovuzIredivAudioProcessorEditor::timerCallback()
{
    // Only the lights' rectangle, and only when the lit step changes.
    const int lights = lightsForLevel(chamberProcessor.getMaxOutput_dB());
    if (lights != shownLights)
    {
        // Updated before the repaint, so the same step is not repainted again until the level
        // crosses a threshold.
        shownLights = lights;
        repaint(getLightsArea());
    }
}
