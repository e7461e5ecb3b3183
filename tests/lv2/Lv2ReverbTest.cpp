/*
 * Compares the LV2 build's audio with the VST3's. An impulse goes through each chamber fully wet
 * in both formats, with LV2 free-wheeling and VST3 offline, and the two renders must match to
 * within a millionth of the peak. The LV2 must also not start dry, which would mean an unprepared
 * chamber. A second test drives the host's enabled port and checks that it acts as the bypass
 * parameter, passing audio bit for bit while off.
 */
#include "e2e/BundleFixture.h"
#include "lv2/Lv2Fixture.h"

#include <cmath>

using namespace corvalune::lv2test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// 25576 samples. With 512-sample blocks this takes 50 runs; the last one copies only 25576 -
// 49·512 = 488 samples.
constexpr int length = 3 * 8192 + 1000;

using Render = std::vector<std::vector<float>>;

// An impulse on the left input, fully wet, through the LV2 run free-wheeling:
// the host's export mode, in which, as in the VST3's offline mode, a block
// waits for the chamber it asks for instead of starting dry.
Render lv2Impulse(int chamber)
{
    Render out(2, std::vector<float>(length));
    Lv2Instance instance(rate, block, true);
    EXPECT_TRUE(instance.valid());
    if (!instance.valid())
        return out;
    // Both changes are queued and reach the plug-in together as patch:Set atoms at the start of
    // the first block, which also carries the impulse.
    instance.setParameter("chamber", static_cast<float>(chamber));
    instance.setParameter("dryWet", 1.0f);
    std::vector<float> left(block), right(block);
    for (int offset = 0; offset < length; offset += block)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        if (offset == 0)
            left[0] = 1.0f;
        instance.run(left.data(), right.data(), block);
        const int n = std::min(block, length - offset);
        std::copy_n(left.begin(), n, out[0].begin() + offset);
        std::copy_n(right.begin(), n, out[1].begin() + offset);
    }
    return out;
}

// The same through the VST3 in single precision, offline.
Render vst3Impulse(int chamber)
{
    Render out(2, std::vector<float>(length));
    auto plugin = preparedPlugin(2, true, rate, block, juce::AudioProcessor::singlePrecision);
    if (plugin == nullptr)
        return out;
    // The VST3 takes normalised values, so a chamber index is divided by the top index 9. For
    // example, chamber 6 becomes 0.667.
    hostParameter(*plugin, "chamber").setValueNotifyingHost(static_cast<float>(chamber) / 9.0f);
    hostParameter(*plugin, "dryWet").setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < length; offset += block)
    {
        buffer.clear();
        if (offset == 0)
            buffer.setSample(0, 0, 1.0f);
        plugin->processBlock(buffer, midi);
        const int n = std::min(block, length - offset);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n(buffer.getReadPointer(ch), n, out[static_cast<std::size_t>(ch)].begin() + offset);
    }
    plugin->releaseResources();
    return out;
}
} // namespace

TEST(Lv2Reverb, EveryChamberGivesTheVst3sReverb)
{
    for (int chamber = 0; chamber < 10; ++chamber)
    {
        SCOPED_TRACE("chamber " + std::to_string(chamber));
        const auto lv2 = lv2Impulse(chamber);
        const auto vst3 = vst3Impulse(chamber);
        for (int ch = 0; ch < 2; ++ch)
        {
            // peak comes from the VST3 render, firstBlock sums the LV2's first 512 output samples,
            // and worst records the largest difference and where it occurs.
            double peak = 0.0, firstBlock = 0.0, worst = 0.0;
            int worstAt = 0;
            for (int i = 0; i < length; ++i)
            {
                const double a = lv2[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)];
                const double b = vst3[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)];
                peak = std::max(peak, std::abs(b));
                if (i < block)
                    firstBlock += std::abs(a);
                if (std::abs(a - b) > worst)
                {
                    worst = std::abs(a - b);
                    worstAt = i;
                }
            }
            EXPECT_GT(peak, 1e-4) << "channel " << ch << " has no reverb";
            EXPECT_GT(firstBlock, 0.0) << "channel " << ch << " starts dry";
            // The tolerance is relative: with a peak of 0.2, samples may differ by at most 2e-7.
            EXPECT_LE(worst, 1e-6 * peak) << "channel " << ch << ", sample " << worstAt;
        }
    }
}

// The host's bypass switch (the enabled port) is the bypass parameter: the
// audio passes untouched while it is off, and the reverb returns when it is on.
TEST(Lv2Reverb, TheHostsBypassSwitchPassesTheAudioUntouched)
{
    Lv2Instance instance(rate, block, true);
    ASSERT_TRUE(instance.valid());
    instance.setParameter("dryWet", 1.0f);
    // The enabled port is 0 before the first run, so the queued dryWet change and the bypass
    // arrive in the same block.
    instance.setEnabled(false);
    juce::Random random(9);
    std::vector<float> left(block), right(block);
    for (int b = 0; b < 8; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            left[static_cast<std::size_t>(i)] = random.nextFloat() - 0.5f;
            right[static_cast<std::size_t>(i)] = random.nextFloat() - 0.5f;
        }
        const auto inLeft = left, inRight = right;
        instance.run(left.data(), right.data(), block);
        // Exact equality, not a tolerance: bypassed audio must pass bit for bit.
        ASSERT_EQ(left, inLeft) << "block " << b;
        ASSERT_EQ(right, inRight) << "block " << b;
    }
    // The state shows the enabled port switching the bypass parameter itself, whose normalised
    // value is 1.
    EXPECT_EQ(settingsOf(instance)["bypass"], 1.0);

    instance.setEnabled(true);
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    left[0] = 1.0f;
    instance.run(left.data(), right.data(), block);
    // A left-only impulse can put signal on the right output only through the wet path, so this
    // detects reverb.
    EXPECT_NE(right[100], 0.0f) << "fully wet, the right output of a left impulse is reverb";
    EXPECT_EQ(settingsOf(instance)["bypass"], 0.0);
}
