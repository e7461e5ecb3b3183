/*
 * Pins the chamber lookup to a fixed table of index, display name and file stem. Each chamber must
 * resolve to the BinaryData resources named after its stem with _L_wav and _R_wav, both files must
 * share length and format, out-of-range indices and sides must give nothing, and the design table
 * used by the generator must list the same chambers in the same order.
 */
#include "ChamberFiles.h"

#include "preparation/ChamberResources.h"
#include "resources/ir/ChamberDesign.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{

struct ChamberCase
{
    int index;
    const char* name;
    const char* stem;
};

// The order must match the Chamber enum in the acoustics test and the design table, since all
// three are indexed by the same numbers.
const ChamberCase chamberCases[] = {
    {0, "Beautiful Smooth Chamber", "Chamber_Two"},
    {1, "Thick Smooth Chamber", "Chamber_Five"},
    {2, "Classic Chamber", "Chamber_Four"},
    {3, "Old Mid-Range Chamber", "Chamber_One"},
    {4, "Bright Sun Chamber", "SunsetChamber"},
    {5, "Main Studio Room", "RoomB_Far_2"},
    {6, "Reflective Room", "RoomB_Far_1"},
    {7, "Small Dry Room", "RoomB_Close_1"},
    {8, "Deep Lush Plate", "Plate_1"},
    {9, "Digital Buddha", "Quantec"},
};

TEST(ChamberLookup, EachChamberResolvesToItsPairOfFiles)
{
    for (const auto& c : chamberCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(getChamberName(c.index), c.name);
        for (int side = 0; side < 2; ++side)
        {
            const std::string resourceName = std::string(c.stem) + (side == 0 ? "_L_wav" : "_R_wav");
            // Starts at zero so a resource missing from BinaryData leaves a null pointer and size
            // 0 to compare against.
            int size = 0;
            const char* expected = BinaryData::getNamedResource(resourceName.c_str(), size);
            const ChamberResource resource = getChamberResource(c.index, side);
            EXPECT_TRUE(resource.exists());
            // Compares pointers, not contents, so the lookup must hand out the BinaryData bytes
            // themselves rather than a copy.
            EXPECT_EQ(resource.data, expected) << resourceName;
            EXPECT_EQ(resource.size, size) << resourceName;
        }
    }
}

TEST(ChamberLookup, BothFilesOfAChamberHaveTheSameLengthAndFormat)
{
    for (const auto& c : chamberCases)
    {
        SCOPED_TRACE(c.name);
        const auto left = getChamberResource(c.index, 0);
        const auto right = getChamberResource(c.index, 1);
        // Equal byte sizes come first; the reader checks below then confirm that equal sizes also
        // mean matching headers.
        EXPECT_EQ(left.size, right.size);
        auto leftReader = chamberfiles::openWav(left.data, left.size);
        auto rightReader = chamberfiles::openWav(right.data, right.size);
        // Fatal, so one unreadable file ends the whole test and later chambers go unchecked.
        ASSERT_NE(leftReader, nullptr);
        ASSERT_NE(rightReader, nullptr);
        EXPECT_EQ(leftReader->lengthInSamples, rightReader->lengthInSamples);
        EXPECT_EQ(leftReader->bitsPerSample, rightReader->bitsPerSample);
        EXPECT_EQ(leftReader->usesFloatingPointData, rightReader->usesFloatingPointData);
        EXPECT_EQ(leftReader->sampleRate, rightReader->sampleRate);
    }
}

TEST(ChamberLookup, IndicesAndSidesOutOfRangeGiveNothing)
{
    struct Case
    {
        int index, side;
    };
    // 10 is one past the last chamber, -1 below the first; sides other than 0 and 1 are invalid
    // even for a valid chamber.
    for (const auto& c : {Case{10, 0}, Case{10, 1}, Case{-1, 0}, Case{0, 2}, Case{0, -1}})
    {
        const ChamberResource resource = getChamberResource(c.index, c.side);
        EXPECT_FALSE(resource.exists()) << "chamber " << c.index << " side " << c.side;
        EXPECT_EQ(resource.size, 0) << "chamber " << c.index << " side " << c.side;
    }
    EXPECT_EQ(getChamberName(10), nullptr);
    EXPECT_EQ(getChamberName(-1), nullptr);
}

TEST(ChamberLookup, TheDesignDescribesTheSameChambers)
{
    // The generator works from the design table; the plug-in from the lookup.
    for (const auto& c : chamberCases)
    {
        const auto& design = corvalune::ir::getChamberDesigns()[size_t(c.index)];
        EXPECT_STREQ(design.name, c.name) << "chamber " << c.index;
        EXPECT_STREQ(design.stem, c.stem) << "chamber " << c.index;
        // Only the left file's size is compared; the right file's size follows from the
        // same-length test.
        EXPECT_EQ(design.fileBytes, getChamberResource(c.index, 0).size) << c.name;
    }
}

} // namespace
