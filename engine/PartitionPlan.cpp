#include "engine/PartitionPlan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace fftfalter
{
namespace
{

// Costs relative to one response partition's products in a background piece, fitted to the times
// of four convolvers on their threads over many partitionings (3 to 20 s responses, host blocks
// 64 to 1024; corvalune_partition_fit measures and fits them). The head's products run on the calling thread
// between its transforms of every call, and its spectra fall out of the caches as its blocks grow, so they
// cost a little more the longer its blocks; since it prepares its sums for four blocks in one pass, a head
// partition costs less than a piece's. A forward and an inverse transform of 2N points for every N samples
// cost in proportion to log2(2N).
double headPartitionCost(size_t headBlockSize)
{
    return 0.72 + 0.135 * static_cast<double>(headBlockSize) / 1024.0;
}
constexpr double transformPairCostPerLog2 = 3.87;
// A hand-over to the background thread and its wake-up, per block of the smallest piece, in
// samples times partition units.
constexpr double wakeCost = 15250.0;
// Steps of at most eight between neighbouring pieces: the range the weights were fitted over.
constexpr size_t largestGrowthLog2 = 3;
// A piece prepares its sums for several blocks in one pass, which a host that calls faster than
// real time (an offline render) meets at the piece's block boundaries: more partitions than this
// would make those calls wait long.
constexpr size_t mostPartitionsPerPiece = 40;

size_t partitionsCovering(size_t begin, size_t end, size_t block)
{
    return end > begin ? (end - begin + block - 1) / block : 0;
}

double transformPair(size_t block)
{
    return transformPairCostPerLog2 * std::log2(2.0 * static_cast<double>(block));
}

double headCost(size_t headBlockSize, size_t headEnd)
{
    return headPartitionCost(headBlockSize) *
               static_cast<double>(partitionsCovering(0, headEnd, headBlockSize)) +
           transformPair(headBlockSize);
}

double pieceCost(size_t block, size_t end)
{
    const size_t partitions = partitionsCovering(2 * block, end, block);
    // Partitions past the limit count as prohibitive but finite, so that a tail block too short for
    // the response still gets a plan.
    const size_t excess = partitions > mostPartitionsPerPiece ? partitions - mostPartitionsPerPiece : 0;
    return transformPair(block) + static_cast<double>(partitions) + 1000.0 * static_cast<double>(excess);
}

constexpr size_t largestBlockLog2 = 62;

// The cheapest pieces from one block size on, found from the largest sizes down: cheapest[e][d] is
// the cost of pieces that start with blocks of 2^e and number at most d + 1, next[e][d] the log2 of
// the second piece's blocks (0: none).
struct PieceTable
{
    std::array<std::array<double, maxPieceCount>, largestBlockLog2 + 1> cheapest{};
    std::array<std::array<size_t, maxPieceCount>, largestBlockLog2 + 1> next{};

    PieceTable(size_t headLog2, size_t tailLog2, size_t length)
    {
        for (size_t e = tailLog2 + 1; e-- > headLog2;)
        {
            const size_t block = size_t(1) << e;
            for (size_t d = 0; d < maxPieceCount; ++d)
            {
                cheapest[e][d] = pieceCost(block, length);
                next[e][d] = 0;
                if (d == 0)
                    continue;
                for (size_t f = e + 1; f <= std::min(tailLog2, e + largestGrowthLog2); ++f)
                {
                    const size_t nextBlock = size_t(1) << f;
                    // A piece that would start past the response's end adds nothing.
                    if (2 * nextBlock >= length)
                        break;
                    const double cost = pieceCost(block, 2 * nextBlock) + cheapest[f][d - 1];
                    if (cost < cheapest[e][d])
                    {
                        cheapest[e][d] = cost;
                        next[e][d] = f;
                    }
                }
            }
        }
    }
};

size_t log2Of(size_t powerOfTwo)
{
    size_t e = 0;
    while ((size_t(1) << e) < powerOfTwo)
        ++e;
    return e;
}

} // namespace

double estimatedWorkPerSample(size_t headBlockSize, const std::vector<size_t>& pieceBlocks,
                              size_t responseLength)
{
    const size_t headEnd =
        pieceBlocks.empty() ? responseLength : std::min(responseLength, 2 * pieceBlocks[0]);
    double cost = headCost(headBlockSize, headEnd);
    for (size_t k = 0; k < pieceBlocks.size() && 2 * pieceBlocks[k] < responseLength; ++k)
    {
        const size_t end =
            k + 1 < pieceBlocks.size() ? std::min(responseLength, 2 * pieceBlocks[k + 1]) : responseLength;
        cost += pieceCost(pieceBlocks[k], end);
    }
    if (!pieceBlocks.empty() && 2 * pieceBlocks[0] < responseLength)
        cost += wakeCost / static_cast<double>(pieceBlocks[0]);
    return cost;
}

std::vector<size_t> pieceBlocksFor(size_t headBlockSize, size_t tailBlockSize, size_t responseLength)
{
    const size_t headLog2 = log2Of(std::max<size_t>(headBlockSize, 1));
    const size_t tailLog2 =
        std::min(std::max(log2Of(std::max<size_t>(tailBlockSize, 1)), headLog2), largestBlockLog2);
    const PieceTable table(headLog2, tailLog2, responseLength);

    size_t bestFirst = headLog2;
    double bestCost = std::numeric_limits<double>::infinity();
    for (size_t e = headLog2; e <= tailLog2; ++e)
    {
        const size_t block = size_t(1) << e;
        if (2 * block >= responseLength)
        {
            // The head covers the whole response: longer heads only cost more.
            if (headCost(headBlockSize, responseLength) < bestCost)
                bestFirst = e;
            break;
        }
        const double cost = headCost(headBlockSize, 2 * block) + wakeCost / static_cast<double>(block) +
                            table.cheapest[e][maxPieceCount - 1];
        if (cost < bestCost)
        {
            bestCost = cost;
            bestFirst = e;
        }
    }

    std::vector<size_t> pieces{size_t(1) << bestFirst};
    if (2 * pieces.front() >= responseLength)
        return pieces;
    for (size_t e = bestFirst, d = maxPieceCount - 1; table.next[e][d] != 0; e = table.next[e][d], --d)
        pieces.push_back(size_t(1) << table.next[e][d]);
    return pieces;
}

} // namespace fftfalter
