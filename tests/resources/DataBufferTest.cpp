/*
 * Tests DataBuffer<double>: a count constructs that many zero samples, a vector is kept as given,
 * and DataBuffer::Ptr copies taken on several threads at once leave the count at one once all
 * threads end.
 */
#include "preparation/DataBuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace
{

static_assert(std::has_virtual_destructor_v<DataBuffer<double>>,
              "deleted through the reference-counted base");

TEST(DataBuffer, StartsSilentOrWithTheGivenSamples)
{
    const DataBuffer<double> silent(5);
    EXPECT_EQ(silent.samples, std::vector<double>(5, 0.0));
    const DataBuffer<double> given(std::vector<double>{0.5, -0.25});
    EXPECT_EQ(given.samples, (std::vector<double>{0.5, -0.25}));
}

TEST(DataBuffer, LivesUntilTheLastHolderOnAnyThreadLetsGo)
{
    DataBuffer<double>::Ptr cache(new DataBuffer<double>(std::vector<double>{1.0, 2.0}));
    std::vector<std::thread> holders;
    for (int i = 0; i < 4; ++i)
        holders.emplace_back(
            [buffer = cache]
            {
                for (int n = 0; n < 10000; ++n)
                {
                    DataBuffer<double>::Ptr copy = buffer;
                    ASSERT_EQ(copy->samples.size(), 2u);
                }
            });
    for (auto& holder : holders)
        holder.join();
    // Each thread's captured copy is destroyed when it finishes, before join returns, leaving
    // cache as the only holder.
    EXPECT_EQ(cache->getReferenceCount(), 1);
}

} // namespace
