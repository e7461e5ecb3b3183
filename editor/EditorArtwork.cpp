#include "editor/EditorArtwork.h"

#include "editor/EditorLayout.h"
#include "resources/BackgroundCipher.h"

#include <BinaryData.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace editorlayout;

// Full-size layers are decoded outside the image cache, so that nothing keeps them
// once their pieces are taken.
juce::Image decodeUncached(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

void drawTextAt(juce::Graphics& g, const juce::String& text, const juce::Font& font, int x, int y)
{
    g.setFont(font);
    g.drawText(text, x, y, font.getStringWidth(text), static_cast<int>(font.getHeight()),
               juce::Justification::centred, true);
}

// Everything drawn after the rainbow that never changes: the rainbow's cover, title,
// slots, dial, pre-EQ labels and captions.
void drawOverRainbow(juce::Graphics& g, const EditorArtwork& art, const ControlBounds& bounds)
{
    const auto rainbowCover = decodeUncached("TopWholeForRainbow_png");
    if (rainbowCover.isValid())
        g.drawImageAt(EditorArtwork::ownedPiece(rainbowCover, rainbowCoverPiece), rainbowCoverPiece.getX(),
                      rainbowCoverPiece.getY());

    const juce::Font title = EditorArtwork::plainFont(art.titleTypeface, static_cast<float>(titleHeight));
    g.setColour(titleColour);
    g.setFont(title);
    g.drawText("Corvalune", bounds.inputSlider.getRight(), bounds.inputSlider.getBottom() - 300,
               static_cast<int>(title.getStringWidthFloat("Corvalune")), titleHeight,
               juce::Justification::centred, true);

    for (const char* layer : {"FaderSlots_png", "Dial_png"})
        g.drawImageAt(decodeUncached(layer), 0, 0);

    const char* labels[] = {"Off_png",    "_100Hz_png",   "_200Hz_png",
                            "_500Hz_png", "Custom_A_png", "Custom_B_png"};
    std::array<juce::Image, 6> halved;
    for (size_t i = 0; i < halved.size(); ++i)
    {
        const auto label = EditorArtwork::loadImage(labels[i]);
        if (label.isValid())
            halved[i] = label.rescaled(label.getWidth() / 2, label.getHeight() / 2,
                                       juce::Graphics::mediumResamplingQuality);
    }
    const auto positions =
        presetLabelPositions(bounds.preEQSlider, halved[0].getWidth(), halved[0].getHeight());
    for (size_t i = 0; i < halved.size(); ++i)
        g.drawImageAt(halved[i], positions[i].x, positions[i].y);

    g.setColour(juce::Colours::black);
    const juce::Font caption = EditorArtwork::plainFont(art.labelTypeface, static_cast<float>(captionHeight));
    for (const auto& c : captions)
        drawTextAt(g, c.text, caption, c.x, c.y);
}

void composeStaticLayers(EditorArtwork& art, const juce::Image& rainbow, const ControlBounds& bounds)
{
    const auto background = EditorArtwork::loadBackgroundArtwork();
    const auto rainbowSize = rainbow.isValid() ? rainbow.getBounds() : juce::Rectangle<int>();
    art.rainbowArea = rainbowSize.withPosition(rainbowAt);

    // Opaque: the background artwork covers the whole design space.
    juce::Image under(juce::Image::RGB, designWidth, designHeight, true);
    {
        juce::Graphics g(under);
        g.drawImageAt(background, 0, 0);
        for (const char* layer : {"Border_png", "WholeForRainbow_png"})
            g.drawImageAt(decodeUncached(layer), 0, 0);
        g.drawImageAt(
            art.holdingElement.getClippedImage({0, 0, art.holdingElement.getWidth(), holdingHeaderRows}),
            holdingHeaderDrawnAt.x, holdingHeaderDrawnAt.y);
    }

    juce::Image over(juce::Image::ARGB, designWidth, designHeight, true);
    {
        juce::Graphics g(over);
        drawOverRainbow(g, art, bounds);
    }

    if (!art.rainbowArea.isEmpty())
    {
        art.underRainbow = EditorArtwork::ownedPiece(under, art.rainbowArea);
        art.underWithRainbow = art.underRainbow.createCopy();
        juce::Graphics(art.underWithRainbow).drawImageAt(rainbow, 0, 0);
        art.overRainbow = EditorArtwork::ownedPiece(over, art.rainbowArea);
    }

    juce::Graphics(under).drawImageAt(over, 0, 0);
    art.staticComposition = under;
}

void loadFilmStrip(EditorArtwork& art)
{
    const auto strip = decodeUncached("knobstrip_20percent_png");
    art.filmStripFrames.assign(172, {});
    if (!strip.isValid())
        return;
    // 172 frames stacked; they are not a whole number of rows high.
    const float frameHeight = static_cast<float>(strip.getHeight() / 172.0);
    for (int n = 10; n <= 161; ++n)
        art.filmStripFrames[static_cast<size_t>(n)] =
            EditorArtwork::ownedPiece(strip, {0, static_cast<int>(frameHeight * static_cast<float>(n)),
                                              strip.getWidth(), static_cast<int>(frameHeight)});
}

std::shared_ptr<EditorArtwork> load()
{
    auto art = std::make_shared<EditorArtwork>();
    auto piece = [](const char* resource, juce::Rectangle<int> area)
    { return EditorArtwork::ownedPiece(decodeUncached(resource), area); };

    art->sunBack = piece("WholeForSun_png", sunBackPiece);
    art->sun = EditorArtwork::loadImage("Sun_png");
    art->sunCover = piece("TopForSunWhole_png", sunCoverPiece);
    art->leftCloudBack = piece("WholeOfLeftCloud_png", leftCloudBackPiece);
    art->leftCloud = EditorArtwork::loadImage("Left_Cloud_png");
    art->leftCloudCover = piece("WholeTopCoverLeftCloud_png", leftCloudCoverPiece);
    art->rightCloudBack = piece("WholeOfRightCloud_png", rightCloudBackPiece);
    art->rightCloud = EditorArtwork::loadImage("Right_Cloud_png");
    art->rightCloudCover = piece("WholeTopCoverRightCloud_png", rightCloudCoverPiece);
    art->eye = EditorArtwork::loadImage("Eye_png");
    art->hand = EditorArtwork::loadImage("Hand_png");
    const char* lights[] = {"Onlylights_all_off_png", "Onlylights_green_png", "Onlylights_green_orange_png",
                            "Onlylights_green_orange_red_png"};
    for (size_t i = 0; i < art->lights.size(); ++i)
        art->lights[i] = EditorArtwork::loadImage(lights[i]);

    art->holdingElement = piece("HoldingElement_png", holdingElementPiece);
    art->chooserPanel = EditorArtwork::ownedPiece(art->holdingElement, chooserPanelInPiece);

    const char* positions[] = {"Knob_Pos1_png", "Knob_Pos2_png", "Knob_Pos3_png",
                               "Knob_Pos4_png", "Knob_Pos5_png", "Knob_Pos6_png"};
    for (size_t i = 0; i < art->switchPositions.size(); ++i)
        art->switchPositions[i] = EditorArtwork::loadImage(positions[i]);
    art->leftFader = EditorArtwork::loadImage("Left_Fader_vertical_png");
    art->middleFader = EditorArtwork::loadImage("Middle_Fader_png");
    art->rightFader = EditorArtwork::loadImage("Right_Fader_png");
    loadFilmStrip(*art);

    art->titleTypeface = EditorArtwork::loadTypeface("ZebrawoodStdRegular_ttf");
    art->labelTypeface = EditorArtwork::loadTypeface("ConcursoItalian_BTN_Bold_ttf");

    // From now on the rainbow is drawn as the masked blend of the two under-layers.
    const auto chooserHeight = EditorArtwork::loadImage("Highlight_for_Selection_png").getHeight();
    composeStaticLayers(*art, EditorArtwork::loadImage("Rainbow_png"),
                        computeControlBounds(art->leftFader.getBounds(), art->middleFader.getBounds(),
                                             art->rightFader.getBounds(), chooserHeight));
    return art;
}
} // namespace

std::shared_ptr<const EditorArtwork> EditorArtwork::acquire()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static std::weak_ptr<const EditorArtwork> shared;
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<const EditorArtwork> fresh = load();
    shared = fresh;
    return fresh;
}

juce::Image EditorArtwork::loadBackgroundArtwork()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("Background_encpng", size);
    if (data == nullptr || size <= 0)
        return {};
    juce::MemoryBlock bytes(data, static_cast<size_t>(size));
    artwork::applyBackgroundCipher(static_cast<std::uint8_t*>(bytes.getData()), bytes.getSize());
    return juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
}

juce::Image EditorArtwork::loadImage(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

juce::Image EditorArtwork::ownedPiece(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return {};
    juce::Image piece(image.getFormat(), area.getWidth(), area.getHeight(), true);
    juce::Image shared(image);
    juce::Image::BitmapData source(shared, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                   juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(piece, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy(target.getLinePointer(y), source.getLinePointer(y),
                    static_cast<size_t>(area.getWidth() * source.pixelStride));
    return piece;
}

juce::Typeface::Ptr EditorArtwork::loadTypeface(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

juce::Font EditorArtwork::plainFont(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}
