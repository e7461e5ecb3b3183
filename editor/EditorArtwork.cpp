/*
 * Decodes the editor's artwork from embedded resources into one EditorArtwork that every open
 * editor shares, and keeps it alive briefly after the last holder lets go. acquire returns the
 * live instance through a weak pointer, or calls load. load splits the decoding between the
 * calling thread and a second thread that fill separate members of the same object, and joins the
 * second thread before returning. The calling thread builds the static composition from the
 * deciphered background, the blended layers and the holding header. It cuts the rainbow's
 * under-layers out of that composition before the over-rainbow drawing goes onto both the
 * composition and overRainbow. ArtworkKeeper is a message-thread singleton whose timer drops its
 * held reference after five seconds.
 */
#include "editor/EditorArtwork.h"

#include "editor/EditorLayout.h"
#include "editor/PngRows.h"
#include "resources/BackgroundCipher.h"

#include <BinaryData.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
using namespace editorlayout;

// Sizes the box to the text's own width and the font's height, so (x, y) is the text's top-left
// corner and the centred justification has no room to move it.
void drawTextAt(juce::Graphics& g, const juce::String& text, const juce::Font& font, int x, int y)
{
    g.setFont(font);
    g.drawText(text, x, y, font.getStringWidth(text), static_cast<int>(font.getHeight()),
               juce::Justification::centred, true);
}

// The composition's drawing that never changes is done twice: onto the whole picture and
// onto the rainbow's area alone, which a stretch change draws again over the rainbow.
struct TwoTargets
{
    // Only references are held, so copying a TwoTargets by value copies no pixels; both images
    // must outlive it.
    juce::Image& whole;
    juce::Image& area;
    // The area image's top-left corner in design coordinates; draw subtracts it, so the cover
    // piece at (378, 830) lands at (10, 640) when the origin is rainbowAt, (368, 190).
    juce::Point<int> areaOrigin;

    // The whole image's Graphics is scoped so that it is finished before the same drawing runs on
    // the area.
    template <typename Draw> void draw(Draw&& drawing)
    {
        {
            juce::Graphics g(whole);
            drawing(g);
        }
        juce::Graphics g(area);
        g.addTransform(juce::AffineTransform::translation(static_cast<float>(-areaOrigin.x),
                                                          static_cast<float>(-areaOrigin.y)));
        drawing(g);
    }

    // Blends the named layer onto both images, the area one offset by its origin.
    void blend(const char* resourceName)
    {
        pngrows::blendOnto(resourceName, {{whole, {}}, {area, areaOrigin}});
    }
};

// Draws everything that lies over the rainbow in painting order: cover piece and title, fader
// slots, dial, then the halved pre-EQ labels and captions, each step over the one before on both
// targets.
void drawOverRainbow(TwoTargets targets, const EditorArtwork& art, const ControlBounds& bounds)
{
    const auto rainbowCover = pngrows::readPiece("TopWholeForRainbow_png", rainbowCoverPiece);
    const juce::Font title = EditorArtwork::plainFont(art.titleTypeface, static_cast<float>(titleHeight));
    targets.draw(
        [&](juce::Graphics& g)
        {
            g.drawImageAt(rainbowCover, rainbowCoverPiece.getX(), rainbowCoverPiece.getY());
            g.setColour(titleColour);
            g.setFont(title);
            // The title's left edge is the input fader's right edge, its top 300 units above that
            // fader's bottom, and its box exactly as wide as the text.
            g.drawText("Corvalune", bounds.inputSlider.getRight(), bounds.inputSlider.getBottom() - 300,
                       static_cast<int>(title.getStringWidthFloat("Corvalune")), titleHeight,
                       juce::Justification::centred, true);
        });

    targets.blend("FaderSlots_png");
    targets.blend("Dial_png");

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
    // All six labels are placed from the first label's halved size, so the layout treats them as
    // the same size.
    const auto positions =
        presetLabelPositions(bounds.preEQSlider, halved[0].getWidth(), halved[0].getHeight());
    const juce::Font caption = EditorArtwork::plainFont(art.labelTypeface, static_cast<float>(captionHeight));
    targets.draw(
        [&](juce::Graphics& g)
        {
            for (size_t i = 0; i < halved.size(); ++i)
                g.drawImageAt(halved[i], positions[i].x, positions[i].y);
            g.setColour(juce::Colours::black);
            for (const auto& c : captions)
                drawTextAt(g, c.text, caption, c.x, c.y);
        });
}

// Returns an opaque or alpha image of the design size, cleared, and left blank when the resource
// is missing; deciphered PNG rows fill it, cut to designWidth columns, with designHeight passed as
// the row count.
juce::Image decodeBackgroundInto(juce::Image::PixelFormat format)
{
    juce::Image image(format, designWidth, designHeight, true);
    int size = 0;
    const char* data = BinaryData::getNamedResource("Background_encpng", size);
    if (data == nullptr || size <= 0)
        return image;
    juce::MemoryBlock bytes(data, static_cast<size_t>(size));
    // The deciphering works in place on the MemoryBlock's own copy, since the embedded resource
    // data is const.
    artwork::applyBackgroundCipher(static_cast<std::uint8_t*>(bytes.getData()), bytes.getSize());
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    pngrows::forEachRow(bytes.getData(), bytes.getSize(), designHeight,
                        [&](int y, const juce::PixelARGB* row, int width)
                        {
                            for (int x = 0; x < juce::jmin(width, designWidth); ++x)
                                pixels.setPixelColour(x, y, juce::Colour(row[x]));
                        });
    return image;
}

void composeStaticLayers(EditorArtwork& art, const juce::Image& rainbow, const juce::Image& holdingHeader,
                         const ControlBounds& bounds)
{
    // An invalid rainbow gives an empty area placed at rainbowAt, which skips every rainbow layer
    // below.
    art.rainbowArea =
        (rainbow.isValid() ? rainbow.getBounds() : juce::Rectangle<int>()).withPosition(rainbowAt);

    // Opaque: the background artwork covers the whole design space.
    juce::Image composition = decodeBackgroundInto(juce::Image::RGB);
    pngrows::blendOnto("Border_png", {{composition, {}}});
    pngrows::blendOnto("WholeForRainbow_png", {{composition, {}}});
    juce::Graphics(composition).drawImageAt(holdingHeader, holdingHeaderDrawnAt.x, holdingHeaderDrawnAt.y);

    // The under-rainbow piece is cut before drawOverRainbow adds the cover, title and labels, so
    // it holds only what lies beneath the rainbow.
    if (!art.rainbowArea.isEmpty())
    {
        art.underRainbow = EditorArtwork::ownedPiece(composition, art.rainbowArea);
        art.underWithRainbow = art.underRainbow.createCopy();
        // Drawn at (0, 0) because the area starts at the rainbow's own top-left corner.
        juce::Graphics(art.underWithRainbow).drawImageAt(rainbow, 0, 0);
        art.overRainbow =
            juce::Image(juce::Image::ARGB, art.rainbowArea.getWidth(), art.rainbowArea.getHeight(), true);
    }
    // Gives TwoTargets an image to bind its area reference to when there is no rainbow area; what
    // is drawn on it is discarded.
    juce::Image unused(juce::Image::ARGB, 1, 1, true);
    drawOverRainbow(
        {composition, art.rainbowArea.isEmpty() ? unused : art.overRainbow, art.rainbowArea.getPosition()},
        art, bounds);
    art.staticComposition = composition;
}

// The film strip's 172 frames are stacked, not a whole number of rows high; only
// frames 10 to 161 are ever shown.
void loadFilmStrip(EditorArtwork& art)
{
    // Every slot starts as an empty block, so getFilmStripFrame returns nothing for frames 0 to 9
    // and 162 to 171, or for all frames when the resource fails to load.
    art.filmStripFrames.assign(172, {});
    int size = 0;
    const char* data = BinaryData::getNamedResource("knobstrip_20percent_png", size);
    if (data == nullptr || size <= 0)
        return;
    // The strip's height, from its header.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const int stripHeight =
        size > 24 ? (bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23] : 0;
    if (stripHeight <= 0)
        return;
    // A 17286-row strip gives frames 100.5 rows apart, each cut as 100 rows; frame 11 then starts
    // at row 1105, the integer part of 1105.5.
    const float frameHeight = static_cast<float>(stripHeight / 172.0);
    const int rows = static_cast<int>(frameHeight);
    int frame = 10;
    std::vector<juce::PixelARGB> pixels;
    const auto store = [&art, &pixels](int index)
    {
        juce::MemoryOutputStream compressed;
        {
            // Level 1, the fastest compression, because every frame is compressed during loading.
            juce::GZIPCompressorOutputStream zip(compressed, 1);
            zip.write(pixels.data(), pixels.size() * sizeof(juce::PixelARGB));
        }
        art.filmStripFrames[static_cast<size_t>(index)] = compressed.getMemoryBlock();
    };
    // The row count reaches the last row of frame 161: its top, frameHeight × 161, plus one frame
    // of rows.
    pngrows::forEachRow(data, static_cast<size_t>(size), static_cast<int>(frameHeight * 161.0f) + rows,
                        [&](int y, const juce::PixelARGB* row, int width)
                        {
                            // Rows above the current frame's top, and all rows after frame 161,
                            // are skipped. A frame is stored when its last row, top + rows − 1,
                            // arrives; with frameHeight 100, frame 10 takes rows 1000 to 1099.
                            const int top = static_cast<int>(frameHeight * static_cast<float>(frame));
                            if (frame > 161 || y < top)
                                return;
                            art.filmStripFrameWidth = width;
                            art.filmStripFrameHeight = rows;
                            pixels.insert(pixels.end(), row, row + width);
                            if (y == top + rows - 1)
                            {
                                store(frame++);
                                pixels.clear();
                            }
                        });
}

// Decodes straight from the embedded bytes, bypassing the image cache; returns an empty image when
// the resource is missing.
juce::Image decodeImage(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

// The pieces, the strip and the small images: work that needs nothing from the
// composition, done on a second thread while the composition is drawn.
void loadPiecesAndControls(EditorArtwork& art)
{
    // None of the members written here is written by load's own thread, so the two threads never
    // write the same member.
    art.sunBack = pngrows::readPiece("WholeForSun_png", sunBackPiece);
    art.sunCover = pngrows::readPiece("TopForSunWhole_png", sunCoverPiece);
    art.leftCloudBack = pngrows::readPiece("WholeOfLeftCloud_png", leftCloudBackPiece);
    art.leftCloudCover = pngrows::readPiece("WholeTopCoverLeftCloud_png", leftCloudCoverPiece);
    art.rightCloudBack = pngrows::readPiece("WholeOfRightCloud_png", rightCloudBackPiece);
    art.rightCloudCover = pngrows::readPiece("WholeTopCoverRightCloud_png", rightCloudCoverPiece);
    // Not through the image cache: its timer belongs to the message thread.
    art.sun = decodeImage("Sun_png");
    art.leftCloud = decodeImage("Left_Cloud_png");
    art.rightCloud = decodeImage("Right_Cloud_png");
    art.eye = decodeImage("Eye_png");
    art.hand = decodeImage("Hand_png");
    const char* lights[] = {"Onlylights_all_off_png", "Onlylights_green_png", "Onlylights_green_orange_png",
                            "Onlylights_green_orange_red_png"};
    for (size_t i = 0; i < art.lights.size(); ++i)
        art.lights[i] = decodeImage(lights[i]);
    const char* positions[] = {"Knob_Pos1_png", "Knob_Pos2_png", "Knob_Pos3_png",
                               "Knob_Pos4_png", "Knob_Pos5_png", "Knob_Pos6_png"};
    for (size_t i = 0; i < art.switchPositions.size(); ++i)
        art.switchPositions[i] = decodeImage(positions[i]);
    loadFilmStrip(art);
}

std::shared_ptr<EditorArtwork> load()
{
    auto art = std::make_shared<EditorArtwork>();
    // The lambda holds art by reference, which stays valid because load joins this thread before
    // returning.
    std::thread second([&art] { loadPiecesAndControls(*art); });

    art->holdingElement = pngrows::readPiece("HoldingElement_png", holdingElementPiece);
    // Needs holdingElement already read; if that read fails, ownedPiece's empty intersection
    // leaves chooserPanel empty.
    art->chooserPanel = EditorArtwork::ownedPiece(art->holdingElement, chooserPanelInPiece);
    art->leftFader = EditorArtwork::loadImage("Left_Fader_vertical_png");
    art->middleFader = EditorArtwork::loadImage("Middle_Fader_png");
    art->rightFader = EditorArtwork::loadImage("Right_Fader_png");
    art->titleTypeface = EditorArtwork::loadTypeface("ZebrawoodStdRegular_ttf");
    art->labelTypeface = EditorArtwork::loadTypeface("ConcursoItalian_BTN_Bold_ttf");

    // From now on the rainbow is drawn as the masked blend of the two under-layers.
    const auto chooserHeight = EditorArtwork::loadImage("Highlight_for_Selection_png").getHeight();
    // The header is the holding piece's first holdingHeaderRows rows, which composeStaticLayers
    // draws at holdingHeaderDrawnAt.
    const auto header =
        art->holdingElement.getClippedImage({0, 0, art->holdingElement.getWidth(), holdingHeaderRows});
    composeStaticLayers(*art, EditorArtwork::loadImage("Rainbow_png"), header,
                        computeControlBounds(art->leftFader.getBounds(), art->middleFader.getBounds(),
                                             art->rightFader.getBounds(), chooserHeight));
    // Joined only after the composition is finished, so the two halves of loading overlap.
    second.join();
    return art;
}
} // namespace

namespace
{
// Created on first use and deleted at shutdown; the destructor clears instance so that exists()
// turns false.
class ArtworkKeeper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    static ArtworkKeeper& get()
    {
        if (instance == nullptr)
            instance = new ArtworkKeeper();
        return *instance;
    }
    static bool exists() { return instance != nullptr; }

    ~ArtworkKeeper() override { instance = nullptr; }

    // Replaces any artwork already held and restarts the timer, so the hold runs five seconds from
    // the latest call.
    void keep(std::shared_ptr<const EditorArtwork> artwork)
    {
        held = std::move(artwork);
        startTimer(keepMilliseconds);
    }

    // Dropping held frees the artwork only if no editor still holds it.
    void release()
    {
        stopTimer();
        held.reset();
    }

private:
    static constexpr int keepMilliseconds = 5000;
    void timerCallback() override { release(); }

    static inline ArtworkKeeper* instance = nullptr;
    std::shared_ptr<const EditorArtwork> held;
};
} // namespace

void EditorArtwork::keepForAWhile(std::shared_ptr<const EditorArtwork> artwork)
{
    // The keeper's timer runs on the message thread.
    JUCE_ASSERT_MESSAGE_THREAD
    ArtworkKeeper::get().keep(std::move(artwork));
}

void EditorArtwork::releaseKept()
{
    // Checks first, so that releasing never creates a keeper.
    if (ArtworkKeeper::exists())
        ArtworkKeeper::get().release();
}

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

juce::Image EditorArtwork::loadImage(const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

// The rectangle is first clipped to the image, so one lying wholly outside gives an empty image.
// Rows are copied one line at a time, width × pixelStride bytes each, because the two images' line
// strides may differ; both have the same format.
juce::Image EditorArtwork::ownedPiece(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return {};
    juce::Image piece(image.getFormat(), area.getWidth(), area.getHeight(), true);
    // A second handle to the same pixels, because BitmapData takes a non-const image; it is only
    // read.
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
    // A missing resource gives a null typeface, which plainFont replaces with the default font.
    if (data == nullptr || size <= 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

juce::Font EditorArtwork::plainFont(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

// Decompresses one stored frame row by row into the lines of a new ARGB image, whose line stride
// may be wider than a stored row; a stream that ends early gives an empty image, not a half-filled
// one.
juce::Image EditorArtwork::getFilmStripFrame(int frame) const
{
    if (frame < 0 || frame >= static_cast<int>(filmStripFrames.size()) ||
        filmStripFrames[static_cast<size_t>(frame)].isEmpty())
        return {};
    juce::Image image(juce::Image::ARGB, filmStripFrameWidth, filmStripFrameHeight, false);
    juce::MemoryInputStream compressed(filmStripFrames[static_cast<size_t>(frame)], false);
    juce::GZIPDecompressorInputStream zip(compressed);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const int lineBytes = filmStripFrameWidth * static_cast<int>(sizeof(juce::PixelARGB));
    for (int y = 0; y < filmStripFrameHeight; ++y)
        if (zip.read(pixels.getLinePointer(y), lineBytes) != lineBytes)
            return {};
    return image;
}
