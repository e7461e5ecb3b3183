/*
 * Builds pictures of the editor from the painted Artwork. composeUnchangingScenery flattens the
 * static layers; paintArtwork cuts the backgrounds of the moving pieces from that result.
 * composeEditor first draws the static composition, with the rainbow revealed according to
 * stretch. Then, for each of the sun and the two clouds, it draws the back piece, the cut-out at a
 * height set by dryWet, and the cover piece. After that come the eye and hand placed by pre-delay,
 * the lights chosen by output level, and the controls and readouts of the EditorState. Each later
 * draw covers the earlier ones, so the order of calls sets what shows.
 */
#include "Composer.h"

#include "Layout.h"
#include "Painting.h"

namespace artwork
{
using namespace layout;

juce::Image composeUnchangingScenery(const Artwork& art)
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    // Layers are drawn back to front. The rainbow, holding element and moving pieces are not part
    // of this picture.
    for (const auto* layer : {&art.background, &art.border, &art.wholeForRainbow, &art.faderSlots, &art.dial})
        g.drawImageAt(*layer, 0, 0);
    return image;
}

namespace
{
void drawPiece(juce::Graphics& g, const juce::Image& layer, const juce::Rectangle<int>& piece)
{
    // Only the piece is copied and drawn at its own position, so the rest of a full-size layer
    // cannot cover what is already drawn.
    g.drawImageAt(layer.getClippedImage(piece), piece.getX(), piece.getY());
}

void drawRevealedRainbow(juce::Graphics& g, const Artwork& art, float stretch)
{
    const double k = juce::MathConstants<double>::halfPi;
    // a sets where the arc ends for the current stretch. At stretch 1, a is pi/2 and the arc ends
    // at angle 2 pi, straight up from the centre. At stretch 2, a is 0 and the arc ends at 2.5 pi,
    // so the pie covers the whole upper half.
    const double a = std::atan2(650.0 * std::sin(stretch * k), 700.0 * std::sin((stretch - 1.0) * k));
    // The mask starts cleared. Only its alpha matters when it is used as a clip.
    juce::Image mask(juce::Image::ARGB, art.background.getWidth(), art.background.getHeight(), true);
    {
        juce::Graphics mg(mask);
        juce::Path pie;
        // The pie runs from the centre (1100, 900) to the left end of the 700 by 650 ellipse,
        // round the arc, and back to the centre.
        pie.startNewSubPath(1100.0f, 900.0f);
        pie.lineTo(400.0f, 900.0f);
        pie.addCentredArc(1100.0f, 900.0f, 700.0f, 650.0f, 0.0f, 4.712389f,
                          static_cast<float>(2.5 * juce::MathConstants<double>::pi - a), false);
        const auto end = pie.getCurrentPosition();
        pie.closeSubPath();
        mg.setColour(juce::Colours::black);
        mg.fillPath(pie);

        // The feather is a 100-unit strip off the arc's closing edge that fades from black to
        // clear, so the reveal's edge is soft. Its direction turns with stretch: straight up at 0,
        // right at 1 and down at 2.
        const float dx = 100.0f * static_cast<float>(std::sin(stretch * k));
        const float dy = -100.0f * static_cast<float>(std::cos(stretch * k));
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
    // Saving the state confines the mask clip to the rainbow draw.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(mask, juce::AffineTransform());
    g.drawImageAt(art.rainbow, rainbowOrigin.x, rainbowOrigin.y);
}

void drawText(juce::Graphics& g, const juce::String& text, const juce::Font& font, int x, int y)
{
    g.setFont(font);
    // The box is exactly the text's width and the font's height, so x and y give the text's
    // top-left corner.
    g.drawText(text, x, y, font.getStringWidth(text), static_cast<int>(font.getHeight()),
               juce::Justification::centred, true);
}

void drawComposition(juce::Graphics& g, const Artwork& art, const Fonts& fonts, float stretch)
{
    g.drawImageAt(art.background, 0, 0);
    g.drawImageAt(art.border, 0, 0);
    g.drawImageAt(art.wholeForRainbow, 0, 0);
    const auto holding = art.holdingElement.getClippedImage(holdingElementPiece);
    // Only the top holdingHeaderRows rows of the holding element piece are drawn here. Its body is
    // drawn later by drawControls as the chooser face.
    g.drawImageAt(holding.getClippedImage({0, 0, holding.getWidth(), holdingHeaderRows}),
                  holdingHeaderDrawnAt.x, holdingHeaderDrawnAt.y);
    drawRevealedRainbow(g, art, stretch);
    // The rainbow cover is drawn after the rainbow, so the rainbow shows from behind it.
    drawPiece(g, art.topWholeForRainbow, rainbowCoverPiece);

    const auto title = fonts.title.withHeight(static_cast<float>(titleHeight));
    g.setColour(juce::Colour(0xff2a3959));
    g.setFont(title);
    g.drawText("Corvalune", titleTopLeft.x, titleTopLeft.y,
               static_cast<int>(title.getStringWidthFloat("Corvalune")), titleHeight,
               juce::Justification::centred, true);

    g.drawImageAt(art.faderSlots, 0, 0);
    g.drawImageAt(art.dial, 0, 0);
    for (size_t i = 0; i < art.presetLabels.size(); ++i)
    {
        const auto& label = art.presetLabels[i];
        // Each preset label is drawn at half its painted size.
        const auto half = label.rescaled(label.getWidth() / 2, label.getHeight() / 2,
                                         juce::Graphics::mediumResamplingQuality);
        g.drawImageAt(half, presetLabelDrawnAt[i].x, presetLabelDrawnAt[i].y);
    }
    g.setColour(juce::Colours::black);
    const auto captionFont = fonts.caption.withHeight(static_cast<float>(captionHeight));
    for (const auto& caption : captions)
        drawText(g, caption.text, captionFont, caption.x, caption.y);
    g.setColour(juce::Colours::darkgrey);
    const juce::Font version(juce::Font::getDefaultSansSerifFontName(), 11.0f, juce::Font::plain);
    const int width = version.getStringWidth("v1.0.4");
    // The text is right-aligned so that it ends at x 2390, 5 units from the top.
    drawText(g, "v1.0.4", version, 2390 - width, 5);
}

void drawReadout(juce::Graphics& g, const Fonts& fonts, juce::Rectangle<int> box, const juce::String& text)
{
    g.setColour(juce::Colours::grey);
    g.fillRect(box);
    g.setColour(juce::Colours::black);
    g.drawRect(box);
    g.setFont(fonts.caption.withHeight(static_cast<float>(box.getHeight()) * 0.85f));
    // The text is fitted on one line and may be squeezed to 70 percent of its width before it is
    // cut short.
    g.drawFittedText(text, box, juce::Justification::centred, 1, 0.7f);
}

void drawControls(juce::Graphics& g, const Artwork& art, const Fonts& fonts, const EditorState& state)
{
    // Faders: the knob centre moves along the travel the slider bounds leave.
    const float inputProportion = (state.inputDb + 20.0f) / 26.0f;
    g.drawImageAt(art.leftFader, 107,
                  258 + static_cast<int>(162.0f + (1.0f - inputProportion) * 738.0f - 162.0f));
    // Stretch from 0.1 to 2.0 spans 686 units from x 214. For example, stretch 1.3 gives about
    // 0.63 and x 647.
    const float stretchProportion = (state.stretch - 0.1f) / 1.9f;
    g.drawImageAt(art.middleFader, 214 + static_cast<int>(stretchProportion * 686.0f), 1256);
    // The skew is about 0.301, so 100 ms lands at the middle of the travel. For example, 60 ms
    // gives about 0.43 and x 1383.
    const float skew = std::log(0.5f) / std::log(0.1f);
    const float preDelayProportion = std::pow(state.preDelayMs / 1000.0f, skew);
    g.drawImageAt(art.rightFader, 1091 + static_cast<int>(preDelayProportion * 682.0f), 1256);

    // Film strip.
    const float frameHeight = static_cast<float>(art.knobStrip.getHeight()) / 172.0f;
    // dryWet below 1 uses frames 10 to 160, and 1 or above jumps to 161. For example, 0.35 gives
    // floor(52.85) + 10 = 62.
    const int frame = state.dryWet >= 1.0f ? 161 : static_cast<int>(std::floor(state.dryWet * 151.0f)) + 10;
    const juce::Rectangle<int> source(0, static_cast<int>(frameHeight * static_cast<float>(frame)),
                                      art.knobStrip.getWidth(), static_cast<int>(frameHeight));
    g.drawImage(art.knobStrip, wetDryKnob.getX(), wetDryKnob.getY(), wetDryKnob.getWidth(),
                wetDryKnob.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());

    // The preset is clamped to 0 to 5, so any value picks one of the six switch knob images.
    const auto& switchKnob = art.switchKnobs[static_cast<size_t>(juce::jlimit(0, 5, state.preset))];
    g.drawImage(switchKnob, preEQKnob.toFloat());

    // Chooser face: the top of the panel body, and the chamber's name on it.
    const auto body =
        art.holdingElement.getClippedImage(holdingElementPiece).getClippedImage({0, 58, 477, 645});
    g.drawImage(body, chooserBox.getX(), chooserBox.getY(), chooserBox.getWidth(), chooserBox.getHeight(), 0,
                0, chooserBox.getWidth(), chooserBox.getHeight());
    g.setColour(juce::Colours::black);
    g.setFont(fonts.caption.withHeight(61.0f * 0.85f));
    g.drawFittedText(state.chamberName, chooserBox.getX() + 40, chooserBox.getY(), chooserBox.getWidth() - 40,
                     chooserBox.getHeight(), juce::Justification::centredLeft, 1, 1.0f);

    drawReadout(g, fonts, inputReadout, juce::String(state.inputDb, 1));
    drawReadout(g, fonts, stretchReadout, juce::String(state.stretch, 1));
    drawReadout(g, fonts, preDelayReadout, juce::String(state.preDelayMs, 1));
}
} // namespace

juce::Image composeEditor(const Artwork& art, const Fonts& fonts, const EditorState& state)
{
    auto image = makeLayer(designWidth, designHeight);
    juce::Graphics g(image);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    drawComposition(g, art, fonts, state.stretch);

    const float v = state.dryWet;
    // The sun rises as dryWet grows, following y = 7 - 250v: y 7 at 0 and y -243 at 1.
    drawPiece(g, art.wholeForSun, sunBackPiece);
    g.drawImageAt(art.sun, sunOrigin.x, static_cast<int>(7.0f - 250.0f * v));
    drawPiece(g, art.topForSunWhole, sunCoverPiece);
    drawPiece(g, art.wholeOfLeftCloud, leftCloudBackPiece);
    // Both clouds move down as dryWet grows, following y = 250(v - 1): y -250 at 0 and y 0 at 1.
    g.drawImageAt(art.leftCloud, leftCloudOrigin.x, static_cast<int>(250.0f * (v - 1.0f)));
    drawPiece(g, art.wholeTopCoverLeftCloud, leftCloudCoverPiece);
    drawPiece(g, art.wholeOfRightCloud, rightCloudBackPiece);
    g.drawImageAt(art.rightCloud, rightCloudOrigin.x, static_cast<int>(250.0f * (v - 1.0f)));
    drawPiece(g, art.wholeTopCoverRightCloud, rightCloudCoverPiece);
    const float p = state.preDelayMs;
    // The eye moves left and the hand right by 0.2 units per millisecond of pre-delay, 200 units
    // each at 1000 ms.
    g.drawImageAt(art.eye, static_cast<int>(643.0f - 0.2f * p), 620);
    g.drawImageAt(art.hand, static_cast<int>(917.0f + 0.2f * p), 943);

    const float level = state.outputDb;
    // At or below -36 dB all lights are off, below -12 one stage is lit, below -3 two stages, and
    // otherwise all three. For example, -8 dB picks index 2.
    const size_t lights = level <= -36.0f ? 0 : level < -12.0f ? 1 : level < -3.0f ? 2 : 3;
    g.drawImageAt(art.lights[lights], lightsAt.x, lightsAt.y);

    // The controls are drawn last, over every other layer.
    drawControls(g, art, fonts, state);
    return image;
}
} // namespace artwork
