// Levels a mixing engineer relies on, measured through the built bundle offline: a render
// starts at the set balance whatever the host's block size, and every chamber at full wet
// is as loud as the dry input at every host rate and stretch.

#include "BundleFixture.h"
#include "levels/TestSignals.h"
#include "levels/WetLevelMeter.h"

#include <cmath>
#include <map>

namespace
{
using corvalune::levels::WetLevelMeter;
using corvalune::levels::WetLevelSetting;

constexpr int chamberCount = 10;

std::vector<double> noise(int channel)
{
    return corvalune::levels::makePinkNoise(48000.0, 0.2, static_cast<uint64_t>(11 + channel));
}

// An offline render of pink noise with the balance set after preparing, as a VST3 host
// delivers parameter changes: with the first block.
juce::AudioBuffer<double> renderNoise(int block, float dryWet, int chamber, int length)
{
    auto plugin = preparedPlugin(2, true, 48000.0, block);
    juce::AudioBuffer<double> result(2, length);
    result.clear();
    if (plugin == nullptr)
        return result;
    hostParameter(*plugin, "chamber").setValueNotifyingHost(static_cast<float>(chamber) / 9.0f);
    hostParameter(*plugin, "dryWet").setValueNotifyingHost(dryWet);

    const auto left = noise(0);
    const auto right = noise(1);
    juce::AudioBuffer<double> buffer(2, block);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < length; offset += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto n = static_cast<size_t>(offset + i);
            buffer.setSample(0, i, n < left.size() ? left[n] : 0.0);
            buffer.setSample(1, i, n < right.size() ? right[n] : 0.0);
        }
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom(ch, offset, buffer, ch, 0, std::min(block, length - offset));
    }
    plugin->releaseResources();
    return result;
}

TEST(Levels, ARenderStartsAtTheSetBalanceWhateverTheBlockSize)
{
    const int length = 3 * 4096;
    const int smallDryRoom = 7;
    const std::vector<double> input[2] = {noise(0), noise(1)};
    for (float dryWet : {0.0f, 1.0f})
    {
        SCOPED_TRACE("dryWet " + std::to_string(dryWet));
        const auto small = renderNoise(64, dryWet, smallDryRoom, length);
        const auto large = renderNoise(4096, dryWet, smallDryRoom, length);

        double peak = 0.0, largestDifference = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                peak = std::max(peak, std::abs(large.getSample(ch, i)));
                largestDifference =
                    std::max(largestDifference, std::abs(small.getSample(ch, i) - large.getSample(ch, i)));
                if (dryWet == 0.0f)
                {
                    const auto n = static_cast<size_t>(i);
                    ASSERT_EQ(large.getSample(ch, i), n < input[ch].size() ? input[ch][n] : 0.0)
                        << "dry only, sample " << i;
                }
            }
        ASSERT_GT(peak, 1e-3);
        // The convolution's rounding depends on its partition, nothing else may.
        EXPECT_LE(largestDifference, 1e-12 * peak) << "block sizes 64 and 4096 differ";

        if (dryWet == 1.0f)
        {
            // Wet only: nothing of the dry signal before the room's first arrival (2.6 ms);
            // what is there is the band-limited response's own ringing, 70 dB down.
            double beforeArrival = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 96; ++i)
                    beforeArrival = std::max(beforeArrival, std::abs(large.getSample(ch, i)));
            EXPECT_LT(beforeArrival, 1e-3 * peak) << "the dry signal leaks into a wet-only render";
        }
    }
}

// Loudness at full wet against the dry input, from one measurement per setting.
class WetLevels : public ::testing::Test
{
protected:
    static double measure(int chamber, double rate, double stretch)
    {
        juce::String error;
        const auto level = meter().measure(WetLevelSetting{chamber, rate, stretch, false}, error);
        EXPECT_TRUE(level.has_value()) << error;
        return level ? level->loudnessLu : 1000.0;
    }

    static const WetLevelMeter& meter()
    {
        static const WetLevelMeter shared(builtBundle(), 1.0);
        return shared;
    }
};

TEST_F(WetLevels, EveryChamberIsAsLoudAsTheDryInputAtEveryHostRate)
{
    for (int chamber = 0; chamber < chamberCount; ++chamber)
    {
        SCOPED_TRACE("chamber " + std::to_string(chamber));
        double quietest = 1000.0, loudest = -1000.0;
        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            const double lu = measure(chamber, rate, 1.0);
            EXPECT_NEAR(lu, 0.0, 1.0) << "not as loud as the dry input at " << rate << " Hz";
            quietest = std::min(quietest, lu);
            loudest = std::max(loudest, lu);
        }
        EXPECT_LE(loudest - quietest, 0.5) << "the wet level follows the host rate";
    }
}

TEST_F(WetLevels, HighHostRatesKeepTheLevel)
{
    const int classic = 2;
    const double at48k = measure(classic, 48000.0, 1.0);
    for (double rate : {88200.0, 192000.0})
        EXPECT_NEAR(measure(classic, rate, 1.0), at48k, 0.5) << rate << " Hz";
}

TEST_F(WetLevels, StretchChangesTheLengthNotTheLoudness)
{
    for (int chamber = 0; chamber < chamberCount; ++chamber)
    {
        SCOPED_TRACE("chamber " + std::to_string(chamber));
        const double reference = measure(chamber, 48000.0, 1.0);
        for (double stretch : {0.1, 0.5, 2.0})
            EXPECT_NEAR(measure(chamber, 48000.0, stretch), reference, 1.5) << "stretch " << stretch;
    }
}
} // namespace
