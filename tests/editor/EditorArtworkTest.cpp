#include "editor/EditorArtwork.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// A piece cut from a larger image and still sharing its pixels has the larger image's
// line stride; a piece with pixels of its own has its own width's.
bool hasPixelsOfItsOwn(const juce::Image& image)
{
    juce::Image shared(image);
    const juce::Image::BitmapData pixels(shared, juce::Image::BitmapData::readOnly);
    return pixels.lineStride <= image.getWidth() * pixels.pixelStride + 16;
}
} // namespace

TEST(EditorArtwork, PiecesHoldOnlyTheirOwnPixels)
{
    const auto art = EditorArtwork::acquire();
    struct Case
    {
        const char* name;
        const juce::Image& image;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {{"sun back", art->sunBack, {0, 0, 607, 171}},
                          {"sun cover", art->sunCover, {0, 0, 739, 123}},
                          {"left cloud back", art->leftCloudBack, {0, 0, 651, 126}},
                          {"left cloud cover", art->leftCloudCover, {0, 0, 770, 158}},
                          {"right cloud back", art->rightCloudBack, {0, 0, 677, 147}},
                          {"right cloud cover", art->rightCloudCover, {0, 0, 753, 174}},
                          {"holding element", art->holdingElement, {0, 0, 477, 703}},
                          {"chooser panel", art->chooserPanel, {0, 0, 477, 645}},
                          {"under the rainbow", art->underRainbow, art->rainbowArea.withZeroOrigin()},
                          {"over the rainbow", art->overRainbow, art->rainbowArea.withZeroOrigin()}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.image.getBounds(), c.bounds) << c.name;
        EXPECT_TRUE(hasPixelsOfItsOwn(c.image)) << c.name;
    }
    // The film strip: frames 10 to 161, 190 x 201 each.
    EXPECT_FALSE(art->getFilmStripFrame(9).isValid());
    for (int frame : {10, 85, 161})
        EXPECT_EQ(art->getFilmStripFrame(frame).getBounds(), juce::Rectangle<int>(0, 0, 190, 201)) << frame;
}

TEST(EditorArtwork, SharedWhileHeldAndLoadedAgainAfterwards)
{
    EditorArtwork::releaseKept();
    {
        const auto a = EditorArtwork::acquire();
        const auto b = EditorArtwork::acquire();
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(a.use_count(), 2);
    }
    const auto again = EditorArtwork::acquire();
    EXPECT_EQ(again.use_count(), 1);
    // A closed window's artwork is kept a little longer, then let go.
    EditorArtwork::keepForAWhile(again);
    EXPECT_EQ(again.use_count(), 2);
    EditorArtwork::releaseKept();
    EXPECT_EQ(again.use_count(), 1);
    EXPECT_TRUE(again->staticComposition.isValid());
    EXPECT_EQ(again->staticComposition.getBounds(), juce::Rectangle<int>(0, 0, 2400, 1600));
}

TEST(EditorArtwork, RowDecodingMatchesTheFrameworksDecoder)
{
    // Pieces are decoded row by row; the same rectangle cut from the framework's own
    // decoding of the whole layer must be the same picture.
    int size = 0;
    const char* data = BinaryData::getNamedResource("WholeForSun_png", size);
    ASSERT_NE(data, nullptr);
    const auto whole = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
    const juce::Rectangle<int> area(826, 16, 607, 171);
    const auto art = EditorArtwork::acquire();
    int differing = 0;
    for (int y = 0; y < area.getHeight(); y += 3)
        for (int x = 0; x < area.getWidth(); x += 3)
        {
            const auto a = whole.getPixelAt(area.getX() + x, area.getY() + y);
            const auto b = art->sunBack.getPixelAt(x, y);
            differing += std::abs(a.getRed() - b.getRed()) + std::abs(a.getAlpha() - b.getAlpha()) > 2;
        }
    EXPECT_EQ(differing, 0);
}
