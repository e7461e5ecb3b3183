#include "engine/PartitionPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using fftfalter::estimatedWorkPerSample;
using fftfalter::pieceBlocksFor;

struct PlanCase
{
    size_t head, tail, length;
};

// Host blocks from 1 to 8192 with the processor's tails, responses from empty to 40 s at 48 kHz.
const PlanCase planCases[] = {
    {1, 64, 0},          {1, 64, 1000},        {4, 256, 5000},        {64, 8192, 100},
    {64, 8192, 2048},    {64, 8192, 144000},   {128, 16384, 288000},  {256, 16384, 480000},
    {512, 8192, 144000}, {1024, 8192, 144000}, {1024, 16384, 480000}, {1024, 65536, 1920000},
    {4096, 8192, 20000}, {8192, 16384, 8192},  {8192, 16384, 400000},
};

std::string describe(const PlanCase& c, const std::vector<size_t>& pieces)
{
    std::string text = "H " + std::to_string(c.head) + ", T " + std::to_string(c.tail) + ", L " +
                       std::to_string(c.length) + ": pieces";
    for (size_t block : pieces)
        text += " " + std::to_string(block);
    return text;
}

bool isPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Where the tail block allows it (as tailBlockFor's does), no piece has more partitions than this:
// a piece prepares its sums for several blocks at once, and a host calling faster than real time
// meets that work at the piece's block boundaries.
constexpr size_t mostPartitions = 40;

TEST(PartitionPlan, PiecesAreGrowingPowersOfTwoBetweenHeadAndTailAllInUseAndBounded)
{
    for (const auto& c : planCases)
    {
        const auto pieces = pieceBlocksFor(c.head, c.tail, c.length);
        const std::string where = describe(c, pieces);
        ASSERT_FALSE(pieces.empty()) << where;
        EXPECT_GE(pieces.front(), c.head) << where;
        EXPECT_LE(pieces.back(), c.tail) << where;
        const bool tailLongEnough = c.tail * (mostPartitions + 2) >= c.length;
        for (size_t k = 0; k < pieces.size(); ++k)
        {
            EXPECT_TRUE(isPowerOfTwo(pieces[k])) << where;
            const size_t end = k + 1 < pieces.size() ? 2 * pieces[k + 1] : c.length;
            if (tailLongEnough && 2 * pieces[k] < c.length)
            {
                EXPECT_LE((end - 2 * pieces[k] + pieces[k] - 1) / pieces[k], mostPartitions) << where;
            }
            if (k > 0)
            {
                EXPECT_GT(pieces[k], pieces[k - 1]) << where;
                // A piece starting past the end would cost its buffers and do nothing.
                EXPECT_LT(2 * pieces[k], c.length) << where;
            }
        }
    }
}

// Every partitioning that grows by one factor of 2, 4 or 8 from any first block up to the tail:
// the plan must cost no more than any of them.
TEST(PartitionPlan, CostsNoMoreThanAnyUniformlyGrowingPartitioning)
{
    for (const auto& c : planCases)
    {
        const auto chosen = pieceBlocksFor(c.head, c.tail, c.length);
        const double chosenCost = estimatedWorkPerSample(c.head, chosen, c.length);
        for (size_t growth : {size_t(2), size_t(4), size_t(8)})
            for (size_t first = c.head; first <= c.tail; first *= 2)
            {
                std::vector<size_t> other;
                for (size_t block = first;; block = std::min(block * growth, c.tail))
                {
                    other.push_back(block);
                    if (block == c.tail)
                        break;
                }
                EXPECT_LE(chosenCost, estimatedWorkPerSample(c.head, other, c.length) * (1 + 1e-12))
                    << describe(c, chosen) << " against" << describe(c, other).substr(describe(c, {}).size());
            }
    }
}

} // namespace
