/*
 * Checks the generated BinaryData resource table against expectedResources: entry order, names,
 * original filenames, byte counts where fixed, and leading signature bytes per kind. Further tests
 * tie the per-resource constants to getNamedResource, require unique names and hashes, and read
 * the Sun PNG's pixel size. They also pin how lookups by name and by pointer behave on unknown,
 * null and colliding input, with hashOf recomputing the hash the name lookup keys on.
 */
#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{

// Selects which signature hasKind looks for in a resource's first bytes.
enum class Kind
{
    wav,
    png,
    trueType,
    enciphered
};

// One row per table entry, listed in table order.
struct ExpectedResource
{
    const char* name;
    const char* originalFilename;
    Kind kind;
    int bytes; // 0: set by the artwork, not fixed
};

// The table's fixed order.
constexpr ExpectedResource expectedResources[] = {
    {"Chamber_One_L_wav", "Chamber_One_L.wav", Kind::wav, 3456736},
    {"Chamber_One_R_wav", "Chamber_One_R.wav", Kind::wav, 3456736},
    {"Chamber_Two_L_wav", "Chamber_Two_L.wav", Kind::wav, 3456736},
    {"Chamber_Two_R_wav", "Chamber_Two_R.wav", Kind::wav, 3456736},
    {"Chamber_Four_L_wav", "Chamber_Four_L.wav", Kind::wav, 3456736},
    {"Chamber_Four_R_wav", "Chamber_Four_R.wav", Kind::wav, 3456736},
    {"Chamber_Five_L_wav", "Chamber_Five_L.wav", Kind::wav, 3456736},
    {"Chamber_Five_R_wav", "Chamber_Five_R.wav", Kind::wav, 3456736},
    {"Plate_1_L_wav", "Plate_1_L.wav", Kind::wav, 4032736},
    {"Plate_1_R_wav", "Plate_1_R.wav", Kind::wav, 4032736},
    {"Quantec_L_wav", "Quantec_L.wav", Kind::wav, 5760082},
    {"Quantec_R_wav", "Quantec_R.wav", Kind::wav, 5760082},
    {"RoomB_Close_1_L_wav", "RoomB_Close_1_L.wav", Kind::wav, 2304736},
    {"RoomB_Close_1_R_wav", "RoomB_Close_1_R.wav", Kind::wav, 2304736},
    {"RoomB_Far_1_L_wav", "RoomB_Far_1_L.wav", Kind::wav, 2304736},
    {"RoomB_Far_1_R_wav", "RoomB_Far_1_R.wav", Kind::wav, 2304736},
    {"RoomB_Far_2_L_wav", "RoomB_Far_2_L.wav", Kind::wav, 2304736},
    {"RoomB_Far_2_R_wav", "RoomB_Far_2_R.wav", Kind::wav, 2304736},
    {"SunsetChamber_L_wav", "SunsetChamber_L.wav", Kind::wav, 1728736},
    {"SunsetChamber_R_wav", "SunsetChamber_R.wav", Kind::wav, 1728736},
    {"Off_png", "Off.png", Kind::png, 0},
    {"_100Hz_png", "100Hz.png", Kind::png, 0},
    {"_200Hz_png", "200Hz.png", Kind::png, 0},
    {"_500Hz_png", "500Hz.png", Kind::png, 0},
    {"Custom_A_png", "Custom_A.png", Kind::png, 0},
    {"Custom_B_png", "Custom_B.png", Kind::png, 0},
    {"Knob_Pos1_png", "Knob_Pos1.png", Kind::png, 0},
    {"Knob_Pos2_png", "Knob_Pos2.png", Kind::png, 0},
    {"Knob_Pos3_png", "Knob_Pos3.png", Kind::png, 0},
    {"Knob_Pos4_png", "Knob_Pos4.png", Kind::png, 0},
    {"Knob_Pos5_png", "Knob_Pos5.png", Kind::png, 0},
    {"Knob_Pos6_png", "Knob_Pos6.png", Kind::png, 0},
    {"Onlylights_all_off_png", "Onlylights_all_off.png", Kind::png, 0},
    {"Onlylights_green_png", "Onlylights_green.png", Kind::png, 0},
    {"Onlylights_green_orange_png", "Onlylights_green_orange.png", Kind::png, 0},
    {"Onlylights_green_orange_red_png", "Onlylights_green_orange_red.png", Kind::png, 0},
    {"knobstrip_20percent_png", "knobstrip_20percent.png", Kind::png, 0},
    {"Border_png", "Border.png", Kind::png, 0},
    {"Dial_png", "Dial.png", Kind::png, 0},
    {"FaderSlots_png", "FaderSlots.png", Kind::png, 0},
    {"HoldingElement_png", "HoldingElement.png", Kind::png, 0},
    {"WholeForSun_png", "WholeForSun.png", Kind::png, 0},
    {"TopForSunWhole_png", "TopForSunWhole.png", Kind::png, 0},
    {"WholeForRainbow_png", "WholeForRainbow.png", Kind::png, 0},
    {"TopWholeForRainbow_png", "TopWholeForRainbow.png", Kind::png, 0},
    {"WholeOfLeftCloud_png", "WholeOfLeftCloud.png", Kind::png, 0},
    {"WholeTopCoverLeftCloud_png", "WholeTopCoverLeftCloud.png", Kind::png, 0},
    {"WholeOfRightCloud_png", "WholeOfRightCloud.png", Kind::png, 0},
    {"WholeTopCoverRightCloud_png", "WholeTopCoverRightCloud.png", Kind::png, 0},
    {"Sun_png", "Sun.png", Kind::png, 0},
    {"Rainbow_png", "Rainbow.png", Kind::png, 0},
    {"Left_Cloud_png", "Left Cloud.png", Kind::png, 0},
    {"Right_Cloud_png", "Right Cloud.png", Kind::png, 0},
    {"Left_Fader_vertical_png", "Left Fader (vertical).png", Kind::png, 0},
    {"Middle_Fader_png", "Middle Fader.png", Kind::png, 0},
    {"Right_Fader_png", "Right Fader.png", Kind::png, 0},
    {"Highlight_for_Selection_png", "Highlight for Selection.png", Kind::png, 0},
    {"Eye_png", "Eye.png", Kind::png, 0},
    {"Hand_png", "Hand.png", Kind::png, 0},
    {"ZebrawoodStdRegular_ttf", "ZebrawoodStd-Regular.ttf", Kind::trueType, 156652},
    {"ConcursoItalian_BTN_Bold_ttf", "ConcursoItalian BTN Bold.ttf", Kind::trueType, 49516},
    {"Background_encpng", "Background.encpng", Kind::enciphered, 32304},
};
// Derived from the array, so an added row also raises the count compared with
// namedResourceListSize.
constexpr int expectedCount = int(sizeof(expectedResources) / sizeof(expectedResources[0]));

// Takes an explicit prefix length because the TrueType prefix contains zero bytes that would end a
// C string early; data shorter than the prefix never matches.
bool startsWith(const char* data, int size, const char* prefix, int prefixSize)
{
    return size >= prefixSize && std::memcmp(data, prefix, size_t(prefixSize)) == 0;
}

bool hasKind(const char* data, int size, Kind kind)
{
    switch (kind)
    {
    case Kind::wav:
        // RIFF at offset 0 and WAVE at offset 8; the chunk size between them is not checked.
        return startsWith(data, size, "RIFF", 4) && size >= 12 && std::memcmp(data + 8, "WAVE", 4) == 0;
    case Kind::png:
        return startsWith(data, size, "\x89PNG\r\n\x1a\n", 8);
    case Kind::trueType:
        // The TrueType outline version 0x00010000 or the 'true' tag.
        return startsWith(data, size, "\x00\x01\x00\x00", 4) || startsWith(data, size, "true", 4);
    case Kind::enciphered:
        // Deliberately not recognisable as a PNG.
        return size > 0 && !startsWith(data, size, "\x89PNG", 4);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// Computes 31 * h plus each byte, wrapping modulo 2^32; bytes are read as unsigned so characters
// above 127 add 128..255. Example: 'ab' gives 97 * 31 + 98 = 3105.
unsigned int hashOf(const std::string& name)
{
    unsigned int h = 0;
    for (char c : name)
        h = 31 * h + static_cast<unsigned char>(c);
    return h;
}

TEST(ResourceTable, HoldsEveryResourceInTheFixedOrder)
{
    ASSERT_EQ(BinaryData::namedResourceListSize, expectedCount);
    for (int i = 0; i < expectedCount; ++i)
    {
        const auto& expected = expectedResources[i];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(BinaryData::namedResourceList[i], expected.name) << "entry " << i;
        EXPECT_STREQ(BinaryData::originalFilenames[i], expected.originalFilename) << "entry " << i;

        // Starting at -1 makes EXPECT_GT fail if the lookup leaves size untouched.
        int size = -1;
        const char* data = BinaryData::getNamedResource(expected.name, size);
        // ASSERT ends the test at the first missing resource.
        ASSERT_NE(data, nullptr);
        EXPECT_GT(size, 0);
        // Rows with 0 bytes skip only the size check.
        if (expected.bytes != 0)
        {
            EXPECT_EQ(size, expected.bytes);
        }
        EXPECT_TRUE(hasKind(data, size, expected.kind)) << "content does not look like its kind";
    }
}

// Each named constant must be the very pointer and size the lookup returns.
TEST(ResourceTable, ConstantsAgreeWithTheLookup)
{
    struct Constant
    {
        const char* name;
        const char* data;
        int size;
    };
    const Constant constants[] = {
        {"Quantec_L_wav", BinaryData::Quantec_L_wav, BinaryData::Quantec_L_wavSize},
        {"RoomB_Far_1_R_wav", BinaryData::RoomB_Far_1_R_wav, BinaryData::RoomB_Far_1_R_wavSize},
        {"Sun_png", BinaryData::Sun_png, BinaryData::Sun_pngSize},
        {"_100Hz_png", BinaryData::_100Hz_png, BinaryData::_100Hz_pngSize},
        {"Left_Fader_vertical_png", BinaryData::Left_Fader_vertical_png,
         BinaryData::Left_Fader_vertical_pngSize},
        {"ZebrawoodStdRegular_ttf", BinaryData::ZebrawoodStdRegular_ttf,
         BinaryData::ZebrawoodStdRegular_ttfSize},
        {"Background_encpng", BinaryData::Background_encpng, BinaryData::Background_encpngSize},
    };
    // Compiles only while the size is a constant expression.
    static_assert(BinaryData::Quantec_L_wavSize == 5760082, "byte counts are compile-time constants");
    for (const auto& constant : constants)
    {
        int size = 0;
        EXPECT_EQ(BinaryData::getNamedResource(constant.name, size), constant.data) << constant.name;
        EXPECT_EQ(size, constant.size) << constant.name;
    }
}

TEST(ResourceTable, NamesAndHashesAreUnique)
{
    std::set<std::string> names;
    std::set<unsigned int> hashes;
    // Any duplicate name or hash would leave its set smaller than the list.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        names.insert(BinaryData::namedResourceList[i]);
        hashes.insert(hashOf(BinaryData::namedResourceList[i]));
    }
    EXPECT_EQ(int(names.size()), BinaryData::namedResourceListSize);
    EXPECT_EQ(int(hashes.size()), BinaryData::namedResourceListSize);
    EXPECT_EQ(hashes.count(0u), 0u) << "a resource would answer to the empty name";
}

// A PNG opens with an 8-byte signature and then the IHDR chunk, whose type sits at offset 12 and
// whose width and height follow as big-endian 32-bit values at 16 and 20. 596 by 592 is the layer
// size paintSun draws.
TEST(ResourceTable, SunPngHeaderReportsItsPixelSize)
{
    int size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(BinaryData::getNamedResource("Sun_png", size));
    ASSERT_NE(data, nullptr);
    ASSERT_GE(size, 24);
    auto bigEndian = [&](int offset)
    { return (data[offset] << 24) | (data[offset + 1] << 16) | (data[offset + 2] << 8) | data[offset + 3]; };
    EXPECT_EQ(std::memcmp(data + 12, "IHDR", 4), 0);
    EXPECT_EQ(bigEndian(16), 596);
    EXPECT_EQ(bigEndian(20), 592);
}

TEST(ResourceTable, NamesThatAreNotInTheTableFindNothing)
{
    struct Case
    {
        const char* label;
        const char* name;
    };
    // A different case, the original file name, empty, null and an unlisted name must all find
    // nothing.
    const Case cases[] = {
        {"lower case", "sun_png"}, {"original file name", "Sun.png"}, {"empty", ""},
        {"null", nullptr},         {"unknown", "Moon_png"},
    };
    for (const auto& c : cases)
    {
        // A nonzero start shows that a failed lookup writes 0 to size.
        int size = 12345;
        EXPECT_EQ(BinaryData::getNamedResource(c.name, size), nullptr) << c.label;
        EXPECT_EQ(size, 0) << c.label;
    }
}

TEST(ResourceTable, LookupTrustsTheHashAlone)
{
    // "Su" and "TV" add the same to the hash (83 * 31 + 117 == 84 * 31 + 86): the lookup
    // compares no characters, so the impostor gets the sun.
    ASSERT_EQ(hashOf("TVn_png"), hashOf("Sun_png"));
    int size = 0;
    EXPECT_EQ(BinaryData::getNamedResource("TVn_png", size), BinaryData::Sun_png);
    EXPECT_EQ(size, BinaryData::Sun_pngSize);
}

// The filename lookup matches by pointer identity: the table's own name pointers find their
// filenames, while an equal string at another address and nullptr find none.
TEST(ResourceTable, OriginalFilenameLookupComparesPointersOnly)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(BinaryData::namedResourceList[i]),
                  BinaryData::originalFilenames[i])
            << BinaryData::namedResourceList[i];

    const std::string freshCopy = "Sun_png";
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(freshCopy.c_str()), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(nullptr), nullptr);

    // Recovers the table's own pointer for Sun_png by comparing strings, so the pointer lookup can
    // then succeed.
    const char* listed = nullptr;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::string(BinaryData::namedResourceList[i]) == "Sun_png")
            listed = BinaryData::namedResourceList[i];
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(listed), "Sun.png");
}

} // namespace
