#include "preparation/ChamberCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A small stand-in for a decoded chamber whose samples name it, counting decodes.
struct Decoding
{
    std::atomic<int> count{0};

    ChamberCache::Decoder of(int chamber)
    {
        return [this, chamber]
        {
            ++count;
            DecodedChamber::Ptr decoded = new DecodedChamber();
            decoded->responses.assign(4, ChamberSamples(1000, static_cast<float>(chamber)));
            decoded->rates.assign(4, 96000.0);
            return decoded;
        };
    }
};

TEST(ChamberCache, HoldersOfOneChamberShareOneCopyAndLetGoOfIt)
{
    ChamberCache cache(0);
    Decoding decoding;
    auto first = cache.acquire(3, decoding.of(3));
    auto second = cache.acquire(3, decoding.of(3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "one copy per chamber";
    EXPECT_EQ(decoding.count, 1);
    EXPECT_EQ(cache.getHolderCount(3), 2);
    EXPECT_EQ(cache.getByteSize(), 4 * 1000 * sizeof(float));

    cache.release(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(cache.contains(3)) << "still held by the second";
    EXPECT_EQ(cache.getHolderCount(3), 1);
    cache.release(second);
    EXPECT_FALSE(cache.contains(3)) << "nobody holds it and nothing unused is kept";
    EXPECT_EQ(cache.getByteSize(), 0u);
}

// Measuring a chamber's loudness costs more than decoding it: a chamber decoded again
// gets the measure made the first time.
TEST(ChamberCache, AChamberDecodedAgainKeepsItsFirstLoudnessMeasure)
{
    ChamberCache cache(0);
    Decoding decoding;
    auto first = cache.acquire(3, decoding.of(3));
    auto other = cache.acquire(4, decoding.of(4));
    ASSERT_NE(first, nullptr);
    const auto measure = first->getLoudness();
    ASSERT_NE(measure, nullptr);
    EXPECT_NE(other->getLoudness(), measure) << "each chamber has its own";
    cache.release(first);
    ASSERT_FALSE(cache.contains(3));

    auto again = cache.acquire(3, decoding.of(3));
    EXPECT_EQ(decoding.count, 3) << "decoded again";
    EXPECT_EQ(again->getLoudness(), measure);
    EXPECT_EQ(again->getStretchCorrection(1.5, 48000.0), measure->getCorrection(1.5, 48000.0));
}

// Chambers 0 .. 3 are each taken and given back in turn while chamber 9 stays held:
// of the released ones only the most recent survive, up to the bound; the held one always.
TEST(ChamberCache, KeepsOnlyTheMostRecentlyReleasedUnusedChambers)
{
    struct BoundCase
    {
        size_t keep;
        std::set<int> expected;
    };
    for (const auto& c :
         {BoundCase{0, {9}}, BoundCase{1, {3, 9}}, BoundCase{2, {2, 3, 9}}, BoundCase{10, {0, 1, 2, 3, 9}}})
    {
        SCOPED_TRACE("keep " + std::to_string(c.keep));
        ChamberCache cache(c.keep);
        Decoding decoding;
        auto held = cache.acquire(9, decoding.of(9));
        for (int chamber = 0; chamber < 4; ++chamber)
        {
            auto used = cache.acquire(chamber, decoding.of(chamber));
            cache.release(used);
        }
        std::set<int> present;
        for (int chamber = 0; chamber < 10; ++chamber)
            if (cache.contains(chamber))
                present.insert(chamber);
        EXPECT_EQ(present, c.expected);
        EXPECT_EQ(cache.getChamberCount(), c.expected.size());

        // Taking a kept chamber again costs no decoding; dropping the unused ones keeps the held.
        if (c.keep > 0)
        {
            const int before = decoding.count;
            auto again = cache.acquire(3, decoding.of(3));
            EXPECT_EQ(decoding.count, before);
            cache.release(again);
        }
        cache.dropUnused();
        EXPECT_EQ(cache.getChamberCount(), 1u);
        EXPECT_TRUE(cache.contains(9));
        cache.release(held);
    }
}

TEST(ChamberCache, AFailedDecodingStoresNothing)
{
    ChamberCache cache;
    EXPECT_EQ(cache.acquire(5, [] { return DecodedChamber::Ptr(); }), nullptr);
    EXPECT_FALSE(cache.contains(5));
    DecodedChamber::Ptr none;
    cache.release(none); // giving back nothing is harmless
    EXPECT_EQ(cache.getChamberCount(), 0u);
}

// Preparations of several processors ask at once: whoever decodes, they all end up
// holding the one stored copy, and it goes when the last of them lets go.
TEST(ChamberCache, ConcurrentPreparationsEndUpWithOneCopy)
{
    ChamberCache cache(0);
    Decoding decoding;
    constexpr int threads = 6;
    std::vector<DecodedChamber::Ptr> got(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> preparations;
    for (int t = 0; t < threads; ++t)
        preparations.emplace_back(
            [&, t]
            {
                ++ready;
                while (ready < threads)
                    std::this_thread::yield();
                got[static_cast<size_t>(t)] = cache.acquire(7, decoding.of(7));
            });
    for (auto& thread : preparations)
        thread.join();

    for (const auto& held : got)
        EXPECT_EQ(held, got.front());
    EXPECT_GE(decoding.count, 1);
    EXPECT_EQ(cache.getChamberCount(), 1u);
    EXPECT_EQ(cache.getHolderCount(7), threads);
    for (auto& held : got)
        cache.release(held);
    EXPECT_FALSE(cache.contains(7));
}

// Whether some memory mapping of the process holds `address` (from /proc/self/maps).
bool isMapped(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        std::uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2 && start <= at && at < end)
            return true;
    }
    return false;
}

// A chamber nobody holds any more leaves the process's memory, not only the cache: an idle
// processor lets go of its chamber to give those megabytes back.
TEST(ChamberCache, AChamberLetGoOfLeavesTheProcessMemory)
{
    {
        // As in a host that has run for a while: once the allocator has seen a block of megabytes
        // freed, it serves such blocks from its heap, where they stay after they are freed.
        std::vector<char> earlier(24 << 20, 1);
        EXPECT_EQ(earlier[4096], 1);
    }
    static constexpr size_t samplesPerResponse = 1 << 20;
    ChamberCache cache(0);
    auto chamber = cache.acquire(2,
                                 []
                                 {
                                     DecodedChamber::Ptr decoded = new DecodedChamber();
                                     for (int k = 0; k < 4; ++k)
                                         decoded->responses.emplace_back(samplesPerResponse, 0.25f);
                                     decoded->rates.assign(4, 48000.0);
                                     return decoded;
                                 });
    ASSERT_NE(chamber, nullptr);
    std::vector<const float*> samples;
    for (const auto& response : chamber->responses)
        samples.push_back(response.data() + samplesPerResponse / 2);
    cache.release(chamber);
    for (const float* gone : samples)
        EXPECT_FALSE(isMapped(gone)) << "the samples' pages are still mapped";
}
} // namespace
