/*
 * Tests the fading hand-over between convolvers in IRWorker, using convolvers whose one-tap
 * response scales the input by a chosen gain, so each output sample shows the fade and cross-fade
 * weights directly. Each test installs convolvers, runs blocks of constant input and reads the
 * output alongside the agent's slot, fade and standby getters. Deletion counters show when a
 * replaced convolver is freed: the audio side only lets go of it, while releaseFadedStandby,
 * install and clear delete it.
 */
#include "plugin/IRWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Convolver = fftfalter::DoubleFFTFalter;

// A convolver with a unit impulse as its response passes its input through,
// so the agent's output shows its fade gain directly; it reports its deletion.
struct TracedConvolver : Convolver
{
    explicit TracedConvolver(std::atomic<int>* deletions = nullptr, double gain = 1.0)
        : deletionCounter(deletions)
    {
        const double impulse[] = {gain};
        // A single tap of value gain makes the output equal gain times the input.
        init(64, 8192, impulse, 1, 48000.0);
    }
    ~TracedConvolver() override
    {
        // A null counter, the default, opts out of deletion tracking.
        if (deletionCounter != nullptr)
            ++*deletionCounter;
    }
    std::atomic<int>* deletionCounter;
};

std::vector<double> runBlock(IRWorker<double>& agent, size_t n, double value = 1.0)
{
    // Output starts at -1 so any sample the agent leaves unwritten stands out from the expected
    // values.
    std::vector<double> input(n, value), output(n, -1.0);
    agent.process(input.data(), output.data(), n);
    return output;
}

TEST(IRWorker, FirstInstallationFadesInOverTwentySamples)
{
    IRWorker<double> agent(0, 1);
    EXPECT_FALSE(agent.hasLiveFalter());
    agent.install(std::make_unique<TracedConvolver>(), nullptr);
    EXPECT_TRUE(agent.hasLiveFalter());
    EXPECT_EQ(agent.getActiveSlot(), 2);

    const auto out = runBlock(agent, 32);
    struct Point
    {
        size_t sample;
        double gain;
    };
    // The fade-in gain is (i + 1) × 0.05 at sample i: 0.05 at 0, 0.50 at 9, full at 19 and held
    // after.
    for (const auto& p : {Point{0, 0.05}, Point{1, 0.10}, Point{9, 0.50}, Point{18, 0.95}, Point{19, 1.0},
                          Point{20, 1.0}, Point{31, 1.0}})
        EXPECT_NEAR(out[p.sample], p.gain, 1e-6) << "sample " << p.sample;
    EXPECT_EQ(agent.getFadeStep(), 0.0f) << "the fade ends at full gain";
    EXPECT_EQ(agent.getFadeGain(), 1.0f);
}

TEST(IRWorker, LaterInstallationsCrossFadeAndKeepOneStandby)
{
    std::atomic<int> deletedFirst{0}, deletedSecond{0}, deletedThird{0};
    IRWorker<double> agent(1, 0);
    agent.install(std::make_unique<TracedConvolver>(&deletedFirst, 1.0), nullptr);
    runBlock(agent, 64);

    // The second response doubles its input: the output cross-fades linearly from the first
    // response (gain 1) to it, starting exactly where the first one was.
    agent.install(std::make_unique<TracedConvolver>(&deletedSecond, 2.0), nullptr);
    EXPECT_EQ(agent.getActiveSlot(), 1);
    const size_t crossfade = IRWorker<double>::crossfadeSamples;
    auto out = runBlock(agent, crossfade + 16);
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The outgoing weight falls from 1 at sample 0 to 1/crossfade on the last cross-fade
        // sample, so sample 0 still equals the first response's output of 1.0.
        const double outgoing = i < crossfade ? static_cast<double>(crossfade - i) / crossfade : 0.0;
        ASSERT_NEAR(out[i], 2.0 * (1.0 - outgoing) + 1.0 * outgoing, 1e-12) << "sample " << i;
    }
    EXPECT_EQ(deletedFirst, 0) << "the previous convolver stays as standby";

    agent.install(std::make_unique<TracedConvolver>(&deletedThird, 3.0), nullptr);
    EXPECT_EQ(agent.getActiveSlot(), 2) << "two hand-overs later the live slot is back where it was";
    EXPECT_EQ(deletedFirst, 1) << "the convolver of two hand-overs ago is deleted";
    EXPECT_EQ(deletedSecond, 0);
    // True means the standby is still needed and is kept; it is deleted only by a call that finds
    // its cross-fade over, which then returns false.
    EXPECT_TRUE(agent.releaseFadedStandby()) << "the cross-fade from the second has not begun";
    EXPECT_EQ(deletedSecond, 0);
    out = runBlock(agent, 16);
    EXPECT_NEAR(out[0], 2.0, 1e-12) << "the cross-fade to the third starts from the second";
    // From 2 towards 3 with incoming weight i/crossfade: 2(1 − i/c) + 3(i/c) = 2 + i/c, so sample
    // 15 is 2 + 15/crossfade.
    EXPECT_NEAR(out[15], 2.0 + 15.0 / crossfade, 1e-12);
}

// The standby convolver is only needed while the agent cross-fades from it: the
// preparation thread deletes it as soon as that is over, or at once when the agent
// was not running and so does not fade from it at all.
TEST(IRWorker, ReplacedConvolversGoOnceNothingFadesFromThem)
{
    std::atomic<int> deletedFirst{0}, deletedSecond{0};
    IRWorker<double> agent(0, 0);
    agent.install(std::make_unique<TracedConvolver>(&deletedFirst), nullptr);
    EXPECT_FALSE(agent.releaseFadedStandby()) << "nothing to release";
    runBlock(agent, 64);

    agent.install(std::make_unique<TracedConvolver>(&deletedSecond, 2.0), nullptr);
    // Two half-length blocks cover exactly the cross-fade, with a release attempt between them.
    runBlock(agent, IRWorker<double>::crossfadeSamples / 2);
    EXPECT_TRUE(agent.releaseFadedStandby()) << "half way through the cross-fade";
    EXPECT_EQ(deletedFirst, 0);
    runBlock(agent, IRWorker<double>::crossfadeSamples / 2);
    EXPECT_EQ(deletedFirst, 0) << "the audio thread only lets go of it";
    EXPECT_FALSE(agent.releaseFadedStandby());
    EXPECT_EQ(deletedFirst, 1);
    EXPECT_EQ(agent.getStandbyFalter(), nullptr);
    EXPECT_NEAR(runBlock(agent, 4)[3], 2.0, 1e-12) << "the second plays on alone";

    // An agent that is not running (faded out here) has nothing to fade from.
    agent.beginFadeOut();
    runBlock(agent, 32);
    std::atomic<int> deletedThird{0};
    agent.install(std::make_unique<TracedConvolver>(&deletedThird, 3.0), nullptr);
    EXPECT_EQ(deletedSecond, 1) << "deleted by the installation itself";
    EXPECT_EQ(agent.getStandbyFalter(), nullptr);
    // Sample 31 is past the 20-sample fade-in, so the output is the full gain of 3.
    EXPECT_NEAR(runBlock(agent, 32)[31], 3.0, 1e-12) << "the third fades in from silence";
}

TEST(IRWorker, EmptyBlocksChangeNothing)
{
    IRWorker<double> agent(0, 0);
    agent.install(std::make_unique<TracedConvolver>(), nullptr);
    // The first block after installing starts the fade; an empty one must leave it at gain 0 with
    // the 0.05 step armed, so the next sample still gets 0.05.
    runBlock(agent, 0);
    EXPECT_EQ(agent.getFadeGain(), 0.0f);
    EXPECT_FLOAT_EQ(agent.getFadeStep(), 0.05f);
    const auto out = runBlock(agent, 1);
    EXPECT_NEAR(out[0], 0.05, 1e-7);
}

TEST(IRWorker, ClearWhileRunningSilencesWithinTwentySamplesThenEmpties)
{
    std::atomic<int> deleted{0};
    IRWorker<double> agent(0, 0);
    agent.install(std::make_unique<TracedConvolver>(&deleted), nullptr);
    runBlock(agent, 64);
    agent.install(std::make_unique<TracedConvolver>(&deleted), nullptr);
    runBlock(agent, 64);

    std::atomic<bool> audioRunning{true};
    std::vector<double> lastBlock;
    // Keeps 8-sample blocks flowing while clear() runs on this thread, so the fade-out begun by
    // clear() can advance to silence.
    std::thread audio(
        [&]
        {
            while (audioRunning)
            {
                auto out = runBlock(agent, 8);
                lastBlock = out;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    agent.clear();
    audioRunning = false;
    audio.join();

    EXPECT_FALSE(agent.hasLiveFalter()) << "the standby slot, emptied, is now live";
    // Both convolvers share this counter, so exactly one of the two has been deleted.
    EXPECT_EQ(deleted, 1) << "clear deletes the standby convolver";
    const auto out = runBlock(agent, 32);
    for (double sample : out)
        ASSERT_EQ(sample, 0.0);

    // Without audio the fade cannot advance: the fade alone takes 20 samples.
    IRWorker<double> other(0, 0);
    other.install(std::make_unique<TracedConvolver>(), nullptr);
    runBlock(other, 64);
    other.beginFadeOut();
    // From full gain the fade-out drops 0.05 per sample: 0.95 at sample 0, zero by sample 19.
    const auto fading = runBlock(other, 24);
    EXPECT_NEAR(fading[0], 0.95, 1e-6);
    EXPECT_EQ(fading[19], 0.0);
    EXPECT_TRUE(other.isSilent());
}

TEST(IRWorker, ClearOnAnEmptyAgentLeavesItEmpty)
{
    IRWorker<double> agent(1, 1);
    agent.clear();
    EXPECT_FALSE(agent.hasLiveFalter());
    const auto out = runBlock(agent, 16);
    for (double sample : out)
        ASSERT_EQ(sample, 0.0);
    agent.install(std::make_unique<TracedConvolver>(), nullptr);
    EXPECT_NEAR(runBlock(agent, 1)[0], 0.05, 1e-7) << "a later installation fades in again";
}
} // namespace
