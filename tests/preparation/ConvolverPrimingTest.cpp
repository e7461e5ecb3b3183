#include "preparation/ConvolverPriming.h"
#include "plugin/FeedHistory.h"
#include "plugin/IRWorker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Convolver = fftfalter::DoubleFFTFalter;

constexpr size_t headBlock = 256;
constexpr size_t tailBlock = 8192;

std::vector<double> noise(size_t n, unsigned seed, double decaySamples = 0.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = uniform(rng) * (decaySamples > 0.0 ? std::exp(-double(i) / decaySamples) : 1.0);
    return x;
}

std::unique_ptr<Convolver> makeConvolver(const std::vector<double>& response)
{
    auto convolver = std::make_unique<Convolver>();
    convolver->init(headBlock, tailBlock, response.data(), response.size(), 48000.0);
    return convolver;
}

// The audio side as the processor runs it: each block goes into the history,
// through the agent, and is then committed.
struct AudioSide
{
    FeedHistory history;
    IRWorker<double> agent{0, 0};
    std::unique_ptr<Convolver> reference; // the same response, run all along
    std::vector<double> input = noise(200000, 3);
    size_t position = 0;
    double worstDifference = 0.0, peak = 0.0;

    void runBlocks(int count)
    {
        std::vector<double> out(headBlock), expected(headBlock);
        for (int b = 0; b < count; ++b)
        {
            const double* block = input.data() + position;
            history.write(0, block, static_cast<int>(headBlock));
            history.advance(static_cast<int>(headBlock));
            agent.process(block, out.data(), headBlock);
            history.commit(static_cast<int>(headBlock));
            reference->process(block, expected.data(), headBlock);
            for (size_t i = 0; i < headBlock; ++i)
            {
                worstDifference = std::max(worstDifference, std::abs(out[i] - expected[i]));
                peak = std::max(peak, std::abs(expected[i]));
            }
            position += headBlock;
        }
    }
};

// A primed convolver continues exactly where the running one is: handing over a
// primed copy of the live response changes nothing in the output, cross-fade
// included, even when audio went on during the priming and between the last
// catch-up and the hand-over (the rest is caught up under the agent's lock).
TEST(ConvolverPriming, HandingOverAPrimedCopyOfTheLiveResponseChangesNothing)
{
    const auto response = noise(20000, 7, 4000.0); // head, first tail piece and tail
    struct Case
    {
        const char* name;
        int blocksBeforePriming;
        int blocksDuringPriming;
        int blocksBeforeHandOver;
    };
    const Case cases[] = {
        {"caught up before the hand-over", 150, 0, 0},
        {"audio ran during the priming", 150, 7, 0},
        {"three blocks caught up under the lock", 150, 7, 3},
        {"less input so far than the response is long", 40, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSide audio;
        audio.history.prepare(1 << 17, static_cast<int>(headBlock));
        audio.reference = makeConvolver(response);
        audio.agent.install(makeConvolver(response), nullptr);
        audio.runBlocks(1); // past the first installation's fade-in, which the reference lacks
        audio.worstDifference = 0.0;
        audio.runBlocks(c.blocksBeforePriming - 1);

        const std::uint64_t start = 0; // all that was fed: the handed-over copy can be exact

        auto incoming = makeConvolver(response);
        ConvolverPriming priming(audio.history, 0, start);
        ASSERT_TRUE(priming.feedUntil(*incoming, audio.history.committedEnd() - 5 * headBlock));
        audio.runBlocks(c.blocksDuringPriming);
        ASSERT_TRUE(priming.catchUp(*incoming));
        EXPECT_EQ(priming.getPosition(), audio.history.committedEnd());
        audio.runBlocks(c.blocksBeforeHandOver);

        audio.agent.install(std::move(incoming), nullptr,
                            [&priming](Convolver& convolver, std::uint64_t agentPosition)
                            { priming.feedUntil(convolver, agentPosition); });
        audio.runBlocks(IRWorker<double>::crossfadeSamples / static_cast<int>(headBlock) + 100);
        ASSERT_GT(audio.peak, 0.1);
        EXPECT_LT(audio.worstDifference, 1e-12 * audio.peak);
    }
}

// What is not held reads as silence: not yet written, dropped by prepare, or
// overwritten by the writer.
TEST(FeedHistory, PositionsNotHeldReadAsSilence)
{
    FeedHistory history;
    history.prepare(960, 64); // 960 + one block: 1024 samples
    std::vector<double> block(64);
    double value = 0.0;
    const auto writeBlocks = [&](int count)
    {
        for (int b = 0; b < count; ++b)
        {
            for (auto& s : block)
                s = ++value;
            history.write(0, block.data(), 64);
            history.advance(64);
            history.commit(64);
        }
    };

    writeBlocks(4);
    std::vector<double> read(300, -1.0);
    history.read(0, 200, read.data(), read.size());
    for (size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], 200 + i < 256 ? double(201 + i) : 0.0) << "position " << 200 + i;

    writeBlocks(20); // 1536 samples written into 1024
    EXPECT_EQ(history.oldest(), 1536u - (1024u - 64u));
    history.read(0, 0, read.data(), read.size());
    for (double s : read)
        ASSERT_EQ(s, 0.0) << "overwritten";
    history.read(0, 1535, read.data(), 1);
    EXPECT_EQ(read[0], 1536.0);

    history.prepare(960, 64);
    EXPECT_EQ(history.oldest(), 1536u);
    history.read(0, 1535, read.data(), 1);
    EXPECT_EQ(read[0], 0.0) << "prepare drops what was held";
    writeBlocks(1);
    history.read(0, 1536, read.data(), 64);
    EXPECT_EQ(read[0], 1537.0) << "positions keep counting";
}

TEST(ConvolverPriming, LengthCoversTheRequestedShareOfEveryResponsesEnergy)
{
    std::vector<DataBuffer<double>::Ptr> responses{new DataBuffer<double>(std::vector<double>(1000, 0.0)),
                                                   new DataBuffer<double>(std::vector<double>(1000, 0.0)),
                                                   nullptr};
    responses[0]->samples[0] = 3.0;  // 9 of 10 at the start
    responses[0]->samples[99] = 1.0; // the last tenth at 99
    responses[1]->samples[9] = 1.0;
    struct Case
    {
        double fraction;
        size_t expected;
    };
    for (const auto& c : {Case{0.5, 10}, Case{0.9, 10}, Case{0.95, 100}, Case{1.0, 100}})
        EXPECT_EQ(primingLength(responses, c.fraction), c.expected) << c.fraction;
}
} // namespace
