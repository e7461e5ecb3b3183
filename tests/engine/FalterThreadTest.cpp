#include "engine/Convolver.h"

#include "ConvolutionTestSupport.h"
#include "TestFalters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using namespace enginetest;

const size_t head = 64, tail = 1024;

Signal fullResponse()
{
    return decayingResponse(4 * tail + 77, 21);
}

// The block of the smallest background piece: completing it hands the first step over.
const size_t firstStepBlock = fftfalter::pieceBlocksFor(head, tail, fullResponse().size()).front();

Signal convolve(Falter& falter, const Signal& x, size_t callLength)
{
    return runInCalls([&](const double* in, double* out, size_t n) { falter.process(in, out, n); }, x,
                      fixedCalls("calls", callLength).sizes(x.size()));
}

TEST(FalterThread, SlowStepsMakeProcessWaitButChangeNothing)
{
    const Signal h = fullResponse();
    const Signal x = randomSignal(10 * tail, 22);
    Falter normal;
    normal.init(head, tail, h.data(), h.size(), 48000.0);
    const Signal expected = convolve(normal, x, 256);

    auto log = std::make_shared<StepLog>();
    SlowFalter slow(15, log);
    slow.init(head, tail, h.data(), h.size(), 48000.0);
    // Equal output means process waited for every slow block before using it: a block it had not
    // waited for would still hold the previous one. A pass of the slow work may take up blocks
    // handed over while it runs, so the passes number between one and the blocks handed over.
    EXPECT_EQ(convolve(slow, x, 256), expected);
    // A pass counts itself once it has returned, which may be after process has its last block:
    // one pass can take up every block handed over while it runs.
    for (int i = 0; i < 5000 && log->finished.load() == 0; ++i)
        juce::Thread::sleep(1);
    EXPECT_GE(log->finished.load(), 1) << "the slow work ran";
    EXPECT_LE(log->finished.load(), static_cast<int>(x.size() / firstStepBlock));
    EXPECT_TRUE(log->ranOnNamedThread.load()) << "steps run on the \"audioBGThread\"";
}

TEST(FalterThread, DestroyedRightAfterConstructionOrInit)
{
    const Signal h = fullResponse();
    for (int i = 0; i < 20; ++i)
    {
        {
            Falter neverUsed;
        }
        auto falter = std::make_unique<Falter>();
        falter->init(head, tail, h.data(), h.size(), 48000.0);
        falter.reset();
    }
    SUCCEED() << "every thread stopped and joined";
}

TEST(FalterThread, DestroyedWhileAStepRuns)
{
    const Signal h = fullResponse();
    const Signal x = randomSignal(tail, 23);
    auto log = std::make_shared<StepLog>();
    auto falter = std::make_unique<SlowFalter>(200, log);
    falter->init(head, tail, h.data(), h.size(), 48000.0);
    Signal y(firstStepBlock);
    falter->process(x.data(), y.data(), firstStepBlock); // one step starts
    ASSERT_TRUE(log->started.wait(5000)) << "the step never started";
    falter.reset();
    EXPECT_EQ(log->finished.load(), 1) << "the destructor must let the running step finish, not kill it";
}

TEST(FalterThread, ReinitWhileAStepRunsWaitsForIt)
{
    const Signal h = fullResponse();
    const Signal other = decayingResponse(3 * tail + 5, 24);
    const Signal x = randomSignal(6 * tail, 25);
    auto log = std::make_shared<StepLog>();
    SlowFalter falter(100, log);
    falter.init(head, tail, h.data(), h.size(), 48000.0);
    Signal y(firstStepBlock);
    falter.process(x.data(), y.data(), firstStepBlock);
    ASSERT_TRUE(log->started.wait(5000));
    falter.init(head, tail, other.data(), other.size(), 48000.0);
    EXPECT_EQ(log->finished.load(), 1) << "init must not free buffers under a running step";

    Falter fresh;
    fresh.init(head, tail, other.data(), other.size(), 48000.0);
    EXPECT_EQ(convolve(falter, x, 100), convolve(fresh, x, 100)) << "no trace of the earlier response";
}

} // namespace
