// The editor's artwork and fonts: formats and sizes, and that the pictures line up
// with the fixed positions at which the editor draws them.
#include "BinaryData.h"
#include "resources/BackgroundCipher.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
// One embedded image with the pixel size it must have, checked against both its PNG header and the
// decoded image.
struct ImageResource
{
    const char* name;
    const char* data;
    int size;
    int width, height;
};

const ImageResource imageResources[] = {
    {"Off_png", BinaryData::Off_png, BinaryData::Off_pngSize, 492, 331},
    {"_100Hz_png", BinaryData::_100Hz_png, BinaryData::_100Hz_pngSize, 492, 331},
    {"_200Hz_png", BinaryData::_200Hz_png, BinaryData::_200Hz_pngSize, 492, 331},
    {"_500Hz_png", BinaryData::_500Hz_png, BinaryData::_500Hz_pngSize, 492, 331},
    {"Custom_A_png", BinaryData::Custom_A_png, BinaryData::Custom_A_pngSize, 492, 331},
    {"Custom_B_png", BinaryData::Custom_B_png, BinaryData::Custom_B_pngSize, 492, 331},
    {"Knob_Pos1_png", BinaryData::Knob_Pos1_png, BinaryData::Knob_Pos1_pngSize, 363, 369},
    {"Knob_Pos2_png", BinaryData::Knob_Pos2_png, BinaryData::Knob_Pos2_pngSize, 363, 369},
    {"Knob_Pos3_png", BinaryData::Knob_Pos3_png, BinaryData::Knob_Pos3_pngSize, 363, 369},
    {"Knob_Pos4_png", BinaryData::Knob_Pos4_png, BinaryData::Knob_Pos4_pngSize, 363, 369},
    {"Knob_Pos5_png", BinaryData::Knob_Pos5_png, BinaryData::Knob_Pos5_pngSize, 363, 369},
    {"Knob_Pos6_png", BinaryData::Knob_Pos6_png, BinaryData::Knob_Pos6_pngSize, 363, 369},
    {"Onlylights_all_off_png", BinaryData::Onlylights_all_off_png, BinaryData::Onlylights_all_off_pngSize, 92,
     255},
    {"Onlylights_green_png", BinaryData::Onlylights_green_png, BinaryData::Onlylights_green_pngSize, 92, 255},
    {"Onlylights_green_orange_png", BinaryData::Onlylights_green_orange_png,
     BinaryData::Onlylights_green_orange_pngSize, 92, 255},
    {"Onlylights_green_orange_red_png", BinaryData::Onlylights_green_orange_red_png,
     BinaryData::Onlylights_green_orange_red_pngSize, 92, 255},
    {"knobstrip_20percent_png", BinaryData::knobstrip_20percent_png, BinaryData::knobstrip_20percent_pngSize,
     190, 34710},
    {"Border_png", BinaryData::Border_png, BinaryData::Border_pngSize, 2400, 1600},
    {"Dial_png", BinaryData::Dial_png, BinaryData::Dial_pngSize, 2400, 1600},
    {"FaderSlots_png", BinaryData::FaderSlots_png, BinaryData::FaderSlots_pngSize, 2400, 1600},
    {"HoldingElement_png", BinaryData::HoldingElement_png, BinaryData::HoldingElement_pngSize, 2400, 1600},
    {"WholeForSun_png", BinaryData::WholeForSun_png, BinaryData::WholeForSun_pngSize, 2400, 1600},
    {"TopForSunWhole_png", BinaryData::TopForSunWhole_png, BinaryData::TopForSunWhole_pngSize, 2400, 1600},
    {"WholeForRainbow_png", BinaryData::WholeForRainbow_png, BinaryData::WholeForRainbow_pngSize, 2400, 1600},
    {"TopWholeForRainbow_png", BinaryData::TopWholeForRainbow_png, BinaryData::TopWholeForRainbow_pngSize,
     2400, 1600},
    {"WholeOfLeftCloud_png", BinaryData::WholeOfLeftCloud_png, BinaryData::WholeOfLeftCloud_pngSize, 2400,
     1600},
    {"WholeTopCoverLeftCloud_png", BinaryData::WholeTopCoverLeftCloud_png,
     BinaryData::WholeTopCoverLeftCloud_pngSize, 2400, 1600},
    {"WholeOfRightCloud_png", BinaryData::WholeOfRightCloud_png, BinaryData::WholeOfRightCloud_pngSize, 2400,
     1600},
    {"WholeTopCoverRightCloud_png", BinaryData::WholeTopCoverRightCloud_png,
     BinaryData::WholeTopCoverRightCloud_pngSize, 2400, 1600},
    {"Sun_png", BinaryData::Sun_png, BinaryData::Sun_pngSize, 596, 592},
    {"Rainbow_png", BinaryData::Rainbow_png, BinaryData::Rainbow_pngSize, 1512, 929},
    {"Left_Cloud_png", BinaryData::Left_Cloud_png, BinaryData::Left_Cloud_pngSize, 823, 591},
    {"Right_Cloud_png", BinaryData::Right_Cloud_png, BinaryData::Right_Cloud_pngSize, 736, 526},
    {"Left_Fader_vertical_png", BinaryData::Left_Fader_vertical_png, BinaryData::Left_Fader_vertical_pngSize,
     254, 324},
    {"Middle_Fader_png", BinaryData::Middle_Fader_png, BinaryData::Middle_Fader_pngSize, 322, 254},
    {"Right_Fader_png", BinaryData::Right_Fader_png, BinaryData::Right_Fader_pngSize, 322, 254},
    {"Highlight_for_Selection_png", BinaryData::Highlight_for_Selection_png,
     BinaryData::Highlight_for_Selection_pngSize, 438, 61},
    {"Eye_png", BinaryData::Eye_png, BinaryData::Eye_pngSize, 767, 549},
    {"Hand_png", BinaryData::Hand_png, BinaryData::Hand_pngSize, 633, 309},
};

// Returns an invalid Image when the data cannot be decoded, so callers test isValid before use.
juce::Image load(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

// PNG stores IHDR width and height as big-endian 32-bit integers. For example, bytes 00 00 01 EC
// give 492.
std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

// Bounding box of the pixels at least this opaque.
juce::Rectangle<int> opaqueBounds(const juce::Image& image, juce::Rectangle<int> area,
                                  juce::uint8 minimumAlpha)
{
    // Starts with an inverted box, left past right and top past bottom, so the first matching
    // pixel sets all four edges. If nothing matches, right stays below left and an empty rectangle
    // is returned. The coordinates are image coordinates, not relative to area.
    int left = area.getRight(), top = area.getBottom(), right = area.getX() - 1, bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixel(image, x, y).getAlpha() >= minimumAlpha)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Edges are inclusive, hence the +1. A single matching pixel gives a 1×1 rectangle.
    return right < left ? juce::Rectangle<int>()
                        : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// Centre of the ivory index marks that the knob pictures use as pointers.
std::optional<juce::Point<float>> ivoryCentroid(const juce::Image& image, juce::Rectangle<int> area)
{
    double sumX = 0.0, sumY = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixel(image, x, y);
            // Only nearly opaque, very light, warm-white pixels count as part of the mark.
            if (c.getAlpha() > 200 && c.getRed() > 230 && c.getGreen() > 220 && c.getBlue() > 195)
            {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    // Fewer than 10 matching pixels is treated as no mark, so a few stray light pixels do not
    // produce a direction.
    if (count < 10)
        return std::nullopt;
    return juce::Point<float>(float(sumX / count), float(sumY / count));
}

// Clockwise from straight up, as the editor's dials count.
float angleDegrees(juce::Point<float> from, juce::Point<float> to)
{
    // atan2(dx, −dy) with y pointing down puts straight up at 0°, right at 90°, left at −90° and
    // down at ±180°.
    return juce::radiansToDegrees(std::atan2(to.x - from.x, from.y - to.y));
}

// Returns the smaller angle around the circle, from 0 to 180. For example, 350° and 10° are 20°
// apart.
float angleBetween(float a, float b)
{
    float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

juce::Typeface::Ptr typefaceFrom(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}
} // namespace

TEST(ArtworkImages, EveryImageIsAnEightBitRgbaPngOfItsExactSize)
{
    for (const auto& resource : imageResources)
    {
        SCOPED_TRACE(resource.name);
        // 33 bytes is the 8-byte signature plus the IHDR chunk's length, type, 13 data bytes and
        // CRC, so every header byte read below exists.
        ASSERT_GE(resource.size, 33);
        const auto* bytes = reinterpret_cast<const unsigned char*>(resource.data);
        // After the PNG signature come a 4-byte chunk length and the type IHDR at offset 12. Its
        // data starts at 16 with width, then height at 20.
        ASSERT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0);
        ASSERT_EQ(std::memcmp(bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ(bigEndian32(bytes + 16), std::uint32_t(resource.width));
        EXPECT_EQ(bigEndian32(bytes + 20), std::uint32_t(resource.height));
        // Byte 24 is the bit depth and byte 25 the colour type.
        EXPECT_EQ(int(bytes[24]), 8) << "bit depth";
        EXPECT_EQ(int(bytes[25]), 6) << "colour type (6 = RGBA)";

        const auto image = load(resource.data, resource.size);
        ASSERT_TRUE(image.isValid()) << "JUCE cannot decode it";
        EXPECT_EQ(image.getWidth(), resource.width);
        EXPECT_EQ(image.getHeight(), resource.height);
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(ArtworkBackground, DeciphersToAPictureOfTheDesignSpaceThatIsOpaqueEverywhere)
{
    // A stretch change recomposes the rainbow over the previous picture without clearing
    // it: only an opaque background wipes the old sweep. The whole picture is opaque.
    std::vector<std::uint8_t> bytes(BinaryData::Background_encpng,
                                    BinaryData::Background_encpng + BinaryData::Background_encpngSize);
    // Deciphers the copied bytes in place. The embedded data itself is only read, and the result
    // is checked for a PNG signature before decoding.
    artwork::applyBackgroundCipher(bytes.data(), bytes.size());
    ASSERT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "does not decipher to a PNG";

    const auto image = juce::ImageFileFormat::loadFrom(bytes.data(), bytes.size());
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), 2400);
    ASSERT_EQ(image.getHeight(), 1600);
    // BitmapData reads the 3.84 million pixels directly instead of calling getPixelAt for each
    // one.
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ(bitmap.getPixelColour(x, y).getAlpha(), 255) << "transparent at " << x << ", " << y;
}

TEST(ArtworkFonts, BothFontsLoadAsTypefacesWithTheGlyphsTheEditorWrites)
{
    struct FontResource
    {
        const char* name;
        const char* data;
        int size;
        const char* sample;
    };
    const FontResource fonts[] = {
        {"ZebrawoodStdRegular_ttf", BinaryData::ZebrawoodStdRegular_ttf,
         BinaryData::ZebrawoodStdRegular_ttfSize, "Corvalune"},
        {"ConcursoItalian_BTN_Bold_ttf", BinaryData::ConcursoItalian_BTN_Bold_ttf,
         BinaryData::ConcursoItalian_BTN_Bold_ttfSize, "Pre Delay MS. -20.0 Beautiful Smooth Chamber"},
    };
    for (const auto& font : fonts)
    {
        SCOPED_TRACE(font.name);
        const auto typeface = typefaceFrom(font.data, font.size);
        ASSERT_NE(typeface, nullptr);
        EXPECT_GT(typeface->getAscent(), 0.0f);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        // Fills one glyph index per character, so glyphs[i] matches character i of the sample
        // text. Spaces are skipped because they have no outline.
        typeface->getGlyphPositions(font.sample, glyphs, offsets);
        for (int i = 0; i < glyphs.size(); ++i)
        {
            const auto character = juce::String(font.sample)[i];
            if (character == ' ')
                continue;
            juce::Path outline;
            EXPECT_TRUE(typeface->getOutlineForGlyph(glyphs[i], outline) && !outline.isEmpty())
                << "no outline for '" << juce::String::charToString(character) << "'";
        }
    }
}

TEST(ArtworkFonts, CaptionsFitBetweenTheThingsAroundThem)
{
    // The caption font is built from the embedded bytes, not from an installed font, so the widths
    // below do not depend on the system.
    const juce::Font caption(
        typefaceFrom(BinaryData::ConcursoItalian_BTN_Bold_ttf, BinaryData::ConcursoItalian_BTN_Bold_ttfSize));
    struct Case
    {
        const char* text;
        float x, height, rightLimit;
        const char* limit;
    };
    const Case cases[] = {
        {"Pre Delay", 1400.0f, 60.0f, 1580.0f, "the pre-delay read-out"},
        {"Short", 345.0f, 60.0f, 676.0f, "the stretch read-out"},
        {"Wet", 2320.0f, 60.0f, 2400.0f, "the edge of the design space"},
        {"Beautiful Smooth Chamber", 1737.0f + 40.0f, 61.0f * 0.85f, 1737.0f + 470.0f, "the chooser box"},
        {"Old Mid-Range Chamber", 1737.0f + 40.0f, 61.0f * 0.85f, 1737.0f + 470.0f, "the chooser box"},
    };
    for (const auto& c : cases)
    {
        // The caption's right edge is its left x plus its width at the given height. For the
        // chooser items that height is 0.85 of the 61-unit item.
        const float right = c.x + caption.withHeight(c.height).getStringWidthFloat(c.text);
        EXPECT_LE(right, c.rightLimit) << "\"" << c.text << "\" runs into " << c.limit;
    }
}

TEST(ArtworkControls, FilmStripFramesStayInsideTheRowsTheEditorShowsAndSweepFromDryToWet)
{
    const auto strip = load(BinaryData::knobstrip_20percent_png, BinaryData::knobstrip_20percent_pngSize);
    ASSERT_TRUE(strip.isValid());
    // The strip stacks 172 frames: 34710 / 172 ≈ 201.8 rows each. The editor shows 201 rows per
    // frame, the height truncated to an integer.
    const float frameHeight = float(strip.getHeight()) / 172.0f;
    const int shownRows = int(frameHeight); // 201
    std::vector<int> frameOfRow(size_t(strip.getHeight()), -1);
    // Frame n covers rows int(201.8 n) to int(201.8 n) + 200. Because frames step by 201.8 rows,
    // the fraction builds up and leaves single rows that belong to no frame. For example, frame 4
    // ends at row 1007 and frame 5 starts at 1009, so row 1008 keeps −1. Frame 171 ends at row
    // 34707, inside the strip.
    for (int n = 0; n < 172; ++n)
        for (int r = 0; r < shownRows; ++r)
            frameOfRow[size_t(int(frameHeight * float(n)) + r)] = n;

    const juce::Image::BitmapData bitmap(strip, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < strip.getHeight(); ++y)
    {
        const int n = frameOfRow[size_t(y)];
        // The first and last shown row of each frame count like the rows between frames: they must
        // be fully transparent too.
        const bool edgeRow =
            n >= 0 && (y == int(frameHeight * float(n)) || y == int(frameHeight * float(n)) + shownRows - 1);
        if (n >= 0 && !edgeRow)
            continue;
        for (int x = 0; x < strip.getWidth(); ++x)
            ASSERT_EQ(bitmap.getPixelColour(x, y).getAlpha(), 0)
                << "row " << y << (n < 0 ? " is between frames" : " is the edge of a frame")
                << " but drawn on";
    }

    // The pointer: lower left at frame 10 (dry), straight up mid-way, lower right at 161 (wet).
    struct Case
    {
        int frame;
        float expectedAngle;
    };
    // The pointer sweeps 270° linearly over the 151 frames from 10 to 161. Frame 85 is 75 frames
    // in, so it should point at −135 + 270 × 75 / 151 ≈ −0.9°, about straight up.
    for (const auto& c : {Case{10, -135.0f}, Case{85, -135.0f + 270.0f * 75.0f / 151.0f}, Case{161, 135.0f}})
    {
        const juce::Rectangle<int> cell(0, int(frameHeight * float(c.frame)), strip.getWidth(), shownRows);
        const auto dot = ivoryCentroid(strip, cell);
        ASSERT_TRUE(dot.has_value()) << "frame " << c.frame << " has no pointer mark";
        // Each mark must lie within 4° of the expected direction, measured from the centre of its
        // frame cell.
        EXPECT_LT(angleBetween(angleDegrees(cell.toFloat().getCentre(), *dot), c.expectedAngle), 4.0f)
            << "frame " << c.frame;
    }
}

TEST(ArtworkControls, SwitchKnobPointsAtTheLabelOfEachPreset)
{
    // Where the editor draws the halved labels around the 450 x 450 knob at (1637, 703).
    struct Preset
    {
        const char* knob;
        int knobSize;
        const char* label;
        int labelSize;
        juce::Point<int> labelAt;
    };
    const Preset presets[] = {
        {BinaryData::Knob_Pos1_png,
         BinaryData::Knob_Pos1_pngSize,
         BinaryData::Off_png,
         BinaryData::Off_pngSize,
         {1611, 1018}},
        {BinaryData::Knob_Pos2_png,
         BinaryData::Knob_Pos2_pngSize,
         BinaryData::_100Hz_png,
         BinaryData::_100Hz_pngSize,
         {1511, 845}},
        {BinaryData::Knob_Pos3_png,
         BinaryData::Knob_Pos3_pngSize,
         BinaryData::_200Hz_png,
         BinaryData::_200Hz_pngSize,
         {1611, 673}},
        {BinaryData::Knob_Pos4_png,
         BinaryData::Knob_Pos4_pngSize,
         BinaryData::_500Hz_png,
         BinaryData::_500Hz_pngSize,
         {1897, 673}},
        {BinaryData::Knob_Pos5_png,
         BinaryData::Knob_Pos5_pngSize,
         BinaryData::Custom_A_png,
         BinaryData::Custom_A_pngSize,
         {1967, 845}},
        {BinaryData::Knob_Pos6_png,
         BinaryData::Knob_Pos6_pngSize,
         BinaryData::Custom_B_png,
         BinaryData::Custom_B_pngSize,
         {1897, 1018}},
    };
    // The knob's box in the design space. Its centre, (1862, 928), is the point the angles are
    // measured from.
    const juce::Rectangle<float> knobBounds(1637.0f, 703.0f, 450.0f, 450.0f);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("preset " + std::to_string(i));
        const auto knob = load(presets[i].knob, presets[i].knobSize);
        const auto label = load(presets[i].label, presets[i].labelSize);
        ASSERT_TRUE(knob.isValid() && label.isValid());

        // The labels are drawn at half size, so the centre of the opaque tag is halved and added
        // to the label's position.
        const auto tag = opaqueBounds(label, label.getBounds(), 200).toFloat();
        ASSERT_FALSE(tag.isEmpty());
        const auto labelCentre = presets[i].labelAt.toFloat() + tag.getCentre() * 0.5f;

        const auto mark = ivoryCentroid(knob, knob.getBounds());
        ASSERT_TRUE(mark.has_value());
        // Maps the mark from the knob picture's pixels (363 × 369) into the 450-unit design box.
        const auto markInDesign =
            knobBounds.getPosition() + juce::Point<float>(mark->x * 450.0f / float(knob.getWidth()),
                                                          mark->y * 450.0f / float(knob.getHeight()));
        const auto centre = knobBounds.getCentre();
        // The pointer must aim within 5° of the label's direction from the knob's centre.
        EXPECT_LT(angleBetween(angleDegrees(centre, markInDesign), angleDegrees(centre, labelCentre)), 5.0f);
        // And the label sits outside the knob, clear of its pointer.
        EXPECT_GT(centre.getDistanceFrom(labelCentre), 225.0f);
    }
}

TEST(ArtworkControls, FaderKnobsAreCentredOnTheirImagesAndTheSlotsRunUnderTheirTravel)
{
    // The editor puts the image centre on the value's position along the travel.
    struct Knob
    {
        const char* name;
        const char* data;
        int size;
    };
    for (const auto& knob :
         {Knob{"Left_Fader_vertical_png", BinaryData::Left_Fader_vertical_png,
               BinaryData::Left_Fader_vertical_pngSize},
          Knob{"Middle_Fader_png", BinaryData::Middle_Fader_png, BinaryData::Middle_Fader_pngSize},
          Knob{"Right_Fader_png", BinaryData::Right_Fader_png, BinaryData::Right_Fader_pngSize}})
    {
        const auto image = load(knob.data, knob.size);
        ASSERT_TRUE(image.isValid());
        // Takes the box of pixels with alpha at least 250. Its centre must be within 2 pixels of
        // the image centre, since the editor places images by their centre.
        const auto cap = opaqueBounds(image, image.getBounds(), 250).toFloat();
        EXPECT_NEAR(cap.getCentreX(), image.getWidth() / 2.0f, 2.0f) << knob.name;
        EXPECT_NEAR(cap.getCentreY(), image.getHeight() / 2.0f, 2.0f) << knob.name;
    }

    const auto slots = load(BinaryData::FaderSlots_png, BinaryData::FaderSlots_pngSize);
    ASSERT_TRUE(slots.isValid());
    struct Travel
    {
        const char* fader;
        juce::Line<float> line;
    };
    // Each fader's travel in design coordinates. The slots picture is 2400 × 1600, the size of the
    // design space, so these points index it directly.
    const Travel travels[] = {{"input", {234.5f, 420.0f, 234.5f, 1158.0f}},
                              {"stretch", {375.0f, 1383.5f, 1061.0f, 1383.5f}},
                              {"pre-delay", {1252.0f, 1383.5f, 1934.0f, 1383.5f}}};
    for (const auto& travel : travels)
        for (const float along : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            const auto at = travel.line.getPointAlongLineProportionally(along).toInt();
            const auto c = pixel(slots, at.x, at.y);
            EXPECT_EQ(c.getAlpha(), 255) << travel.fader << " at " << along;
            // At five points along each travel, the slot must be opaque and dark, below 0.25
            // brightness.
            EXPECT_LT(c.getPerceivedBrightness(), 0.25f)
                << travel.fader << " slot not under the knob at " << along;
        }
}

TEST(ArtworkControls, OutputLightsLightUpFromGreenAtTheBottomToRedAtTheTop)
{
    const juce::Image lights[] = {
        load(BinaryData::Onlylights_all_off_png, BinaryData::Onlylights_all_off_pngSize),
        load(BinaryData::Onlylights_green_png, BinaryData::Onlylights_green_pngSize),
        load(BinaryData::Onlylights_green_orange_png, BinaryData::Onlylights_green_orange_pngSize),
        load(BinaryData::Onlylights_green_orange_red_png, BinaryData::Onlylights_green_orange_red_pngSize)};
    // Lamps from the bottom up, each sampled on its glass beside the glint.
    struct Lamp
    {
        const char* colour;
        float hueDegrees;
        juce::Point<int> glass;
    };
    // The lamps are listed from the bottom up, so the green lamp has the largest y.
    const Lamp lamps[] = {
        {"green", 130.0f, {51, 206}}, {"orange", 35.0f, {51, 133}}, {"red", 3.0f, {51, 60}}};
    // Averages a 13 × 13 square centred on the point. count is bumped in the inner loop's
    // increment, so it reaches 169.
    auto meanColour = [](const juce::Image& image, juce::Point<int> at)
    {
        float r = 0.0f, g = 0.0f, b = 0.0f;
        int count = 0;
        for (int y = at.y - 6; y <= at.y + 6; ++y)
            for (int x = at.x - 6; x <= at.x + 6; ++x, ++count)
            {
                const auto c = pixel(image, x, y);
                r += c.getFloatRed();
                g += c.getFloatGreen();
                b += c.getFloatBlue();
            }
        return juce::Colour::fromFloatRGBA(r / float(count), g / float(count), b / float(count), 1.0f);
    };
    // Picture litCount lights the lowest litCount lamps. A lit lamp must be at least 0.3 brighter
    // than in the all-off picture and near its hue. An unlit lamp must be at least 0.3 darker than
    // in the all-lit picture.
    for (int litCount = 0; litCount < 4; ++litCount)
        for (int lamp = 0; lamp < 3; ++lamp)
        {
            SCOPED_TRACE(std::string(lamps[lamp].colour) + " lamp with " + std::to_string(litCount) + " lit");
            const auto colour = meanColour(lights[litCount], lamps[lamp].glass);
            const float unlit = meanColour(lights[0], lamps[lamp].glass).getBrightness();
            const float lit = meanColour(lights[3], lamps[lamp].glass).getBrightness();
            if (lamp < litCount)
            {
                EXPECT_GT(colour.getBrightness(), unlit + 0.3f);
                // getHue returns 0 to 1, so it is scaled to degrees. angleBetween wraps, so a red
                // near 360° counts as close to 3°.
                EXPECT_LT(angleBetween(colour.getHue() * 360.0f, lamps[lamp].hueDegrees), 25.0f)
                    << "hue " << colour.getHue() * 360.0f;
            }
            else
            {
                EXPECT_LT(colour.getBrightness(), lit - 0.3f);
            }
        }
}

TEST(ArtworkScene, ChooserHeaderMeetsTheBodyThatTheBoxShows)
{
    // The header (top 58 rows of the panel) is composed at (1734, 506); the box at
    // (1737, 562) shows the body from its first row, 3 units further right.
    const auto layer = load(BinaryData::HoldingElement_png, BinaryData::HoldingElement_pngSize);
    ASSERT_TRUE(layer.isValid());
    // Cuts the panel starting at (1734, 566), 477 × 703. In that cut, row 55 lies in the header
    // and row 58 is the first row of the body.
    const auto panel = layer.getClippedImage({1734, 566, 477, 703});
    const auto header = opaqueBounds(panel, {0, 55, 477, 1}, 250);
    const auto body = opaqueBounds(panel, {0, 58, 477, 1}, 250);
    ASSERT_FALSE(header.isEmpty());
    ASSERT_FALSE(body.isEmpty());
    // The header is placed at x 1734 and the body at x 1737, so each measured edge is shifted by
    // its own origin before the two are compared, within one unit.
    EXPECT_NEAR(1734 + header.getX(), 1737 + body.getX(), 1) << "left edges";
    EXPECT_NEAR(1734 + header.getRight(), 1737 + body.getRight(), 1) << "right edges";

    // The face of the box and the list of ten 61-unit items lie on the opaque panel.
    for (int y = 58; y < 58 + 610; y += 7)
        for (int x = 40; x < 430; x += 13)
            ASSERT_EQ(pixel(panel, x, y).getAlpha(), 255)
                << "hole in the list background at " << x << ", " << y;
}

TEST(ArtworkScene, CutOutsStayClearOfWhatIsDrawnOverOrAroundThem)
{
    const auto sun = load(BinaryData::Sun_png, BinaryData::Sun_pngSize);
    const auto leftCloud = load(BinaryData::Left_Cloud_png, BinaryData::Left_Cloud_pngSize);
    const auto rightCloud = load(BinaryData::Right_Cloud_png, BinaryData::Right_Cloud_pngSize);
    const auto leftCover =
        load(BinaryData::WholeTopCoverLeftCloud_png, BinaryData::WholeTopCoverLeftCloud_pngSize);
    const auto rightCover =
        load(BinaryData::WholeTopCoverRightCloud_png, BinaryData::WholeTopCoverRightCloud_pngSize);
    const auto eye = load(BinaryData::Eye_png, BinaryData::Eye_pngSize);
    const auto hand = load(BinaryData::Hand_png, BinaryData::Hand_pngSize);
    const auto rainbow = load(BinaryData::Rainbow_png, BinaryData::Rainbow_pngSize);
    const auto rainbowCover =
        load(BinaryData::TopWholeForRainbow_png, BinaryData::TopWholeForRainbow_pngSize);

    // Fully dry, the clouds are raised by 250 and hidden behind the drapery.
    struct Cloud
    {
        const char* name;
        const juce::Image& image;
        int x;
        const juce::Image& cover;
        juce::Rectangle<int> piece;
    };
    for (const auto& cloud : {Cloud{"left", leftCloud, 154, leftCover, {186, 0, 770, 158}},
                              Cloud{"right", rightCloud, 1340, rightCover, {1358, 0, 753, 174}}})
        for (int y = 250; y < cloud.image.getHeight(); ++y)
            for (int x = 0; x < cloud.image.getWidth(); ++x)
            {
                // Pixels with alpha up to 24 are treated as invisible.
                if (pixel(cloud.image, x, y).getAlpha() <= 24)
                    continue;
                // The cloud is drawn at its x and raised 250, so image row y lands at design row y
                // − 250. Every visible pixel must fall inside the back-piece rectangle and under a
                // fully opaque cover pixel.
                const juce::Point<int> at(cloud.x + x, y - 250);
                ASSERT_TRUE(cloud.piece.contains(at) && pixel(cloud.cover, at.x, at.y).getAlpha() == 255)
                    << cloud.name << " cloud shows at " << at.x << ", " << at.y << " when fully dry";
            }

    // The back pieces of the clouds are drawn after the sun: the sun keeps out of them
    // at every height it takes (y from 7 down to -243).
    for (const auto& back :
         {juce::Rectangle<int>(222, 80, 651, 126), juce::Rectangle<int>(1365, 71, 677, 147)})
        for (int y = 0; y < sun.getHeight(); ++y)
            for (int x = 0; x < sun.getWidth(); ++x)
            {
                // The sun sits at x 828 with its top anywhere from 7 down to −243, so sun row y
                // covers design rows y − 243 to y + 7. rowsMeet checks whether that span touches
                // the back piece's rows.
                if (pixel(sun, x, y).getAlpha() == 0)
                    continue;
                const int designX = 828 + x;
                const bool rowsMeet = y + 7 >= back.getY() && y - 243 < back.getBottom();
                ASSERT_FALSE(designX >= back.getX() && designX < back.getRight() && rowsMeet)
                    << "the sun's pixel " << x << ", " << y << " can be cut by a cloud's back piece";
            }

    // The eye and the hand move sideways by up to 200 units; they stay above the title
    // (from y 1020) and the caption cards (from y 1228) everywhere they can go.
    for (int y = 0; y < eye.getHeight(); ++y)
        for (int x = 0; x < eye.getWidth(); ++x)
            ASSERT_FALSE(pixel(eye, x, y).getAlpha() > 24 && 620 + y >= 1020)
                << "eye pixel " << x << ", " << y;
    // Only the vertical position is checked, since the eye and hand move only sideways: the eye's
    // top is at 620 and the hand's at 943.
    for (int y = 0; y < hand.getHeight(); ++y)
        for (int x = 0; x < hand.getWidth(); ++x)
            ASSERT_FALSE(pixel(hand, x, y).getAlpha() > 24 && 943 + y >= 1228)
                << "hand pixel " << x << ", " << y;

    // The rainbow lies inside the reveal ellipse, so the sweep reveals whole bands, and
    // its cut at the centre line is hidden by the cloud bank at the left foot.
    for (int y = 0; y < rainbow.getHeight(); ++y)
        for (int x = 0; x < rainbow.getWidth(); ++x)
        {
            // The rainbow is placed at (368, 190). The ellipse is centred at (1100, 900) with
            // semi-axes of 700 and 650, and only its upper half (dy ≤ 0) is checked, for pixels
            // with alpha above 64.
            const float dx = (368.0f + float(x) - 1100.0f) / 700.0f;
            const float dy = (190.0f + float(y) - 900.0f) / 650.0f;
            if (dy <= 0.0f && pixel(rainbow, x, y).getAlpha() > 64)
            {
                ASSERT_LE(dx * dx + dy * dy, 1.0f)
                    << "rainbow pixel " << x << ", " << y << " outside the ellipse";
            }
        }
    // Row 900 is the ellipse's centre line. The cover must be fully opaque there at every fourth x
    // from 400 to 560.
    for (int x = 400; x <= 560; x += 4)
        EXPECT_EQ(pixel(rainbowCover, x, 900).getAlpha(), 255) << "the rainbow's left foot shows at x " << x;
}
