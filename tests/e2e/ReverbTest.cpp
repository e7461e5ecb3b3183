#include "BundleFixture.h"

#include <chrono>
#include <cmath>

namespace
{
void setPlain(juce::AudioProcessor& plugin, const char* id, const juce::String& text)
{
    auto& p = hostParameter(plugin, id);
    p.setValueNotifyingHost(p.getValueForText(text));
}

// An offline render of an impulse on one input channel.
juce::AudioBuffer<double> renderImpulse(int chamber, int channels, int impulseChannel, int length)
{
    const int block = 512;
    auto plugin = preparedPlugin(channels, true, 48000.0, block);
    juce::AudioBuffer<double> result(channels, length);
    if (plugin == nullptr)
        return result;
    hostParameter(*plugin, "chamber").setValueNotifyingHost(static_cast<float>(chamber) / 9.0f);
    setPlain(*plugin, "dryWet", "1");

    juce::AudioBuffer<double> buffer(channels, block);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < length; offset += block)
    {
        buffer.clear();
        if (offset == 0)
            buffer.setSample(impulseChannel, 0, 1.0);
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            result.copyFrom(ch, offset, buffer, ch, 0, std::min(block, length - offset));
    }
    plugin->releaseResources();
    return result;
}

double peakOf(const juce::AudioBuffer<double>& b, int channel)
{
    double peak = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        peak = std::max(peak, std::abs(b.getSample(channel, i)));
    return peak;
}

// Offline, every chamber reverberates from the first block on, in both output
// channels, identically on every run; a mono instance is agent (0,0) alone,
// which is what the left output of a left-only stereo impulse is.
TEST(Reverb, EveryChamberRendersOfflineCompleteDeterministicAndTrueStereo)
{
    const int length = 3 * 8192 + 1000;
    for (int chamber = 0; chamber < 10; ++chamber)
    {
        SCOPED_TRACE("chamber " + std::to_string(chamber));
        const auto left = renderImpulse(chamber, 2, 0, length);
        const auto again = renderImpulse(chamber, 2, 0, length);
        const auto right = renderImpulse(chamber, 2, 1, length);
        const auto mono = renderImpulse(chamber, 1, 0, length);

        EXPECT_GT(peakOf(left, 0), 1e-4);
        EXPECT_GT(peakOf(left, 1), 1e-4);
        EXPECT_GT(peakOf(right, 0), 1e-4);
        EXPECT_GT(peakOf(right, 1), 1e-4);

        double firstBlockEnergy = 0.0;
        for (int i = 0; i < 512; ++i)
            firstBlockEnergy += std::abs(left.getSample(0, i)) + std::abs(left.getSample(1, i));
        EXPECT_GT(firstBlockEnergy, 0.0) << "an offline render must not start dry";

        bool identical = true, crossDiffers = false, mirroredIsNotACopy = false;
        for (int i = 0; i < length; ++i)
        {
            identical = identical && left.getSample(0, i) == again.getSample(0, i) &&
                        left.getSample(1, i) == again.getSample(1, i);
            crossDiffers = crossDiffers || left.getSample(0, i) != left.getSample(1, i);
            mirroredIsNotACopy = mirroredIsNotACopy || left.getSample(0, i) != right.getSample(1, i);
            ASSERT_EQ(mono.getSample(0, i), left.getSample(0, i))
                << "mono must run agent (0,0) only, sample " << i;
        }
        EXPECT_TRUE(identical) << "two offline renders differ";
        EXPECT_TRUE(crossDiffers) << "left and right outputs of one input are the same";
        EXPECT_TRUE(mirroredIsNotACopy) << "the right input's response is a copy of the left's";
    }
}

// In real time a chamber change is picked up between two blocks: the reverb
// never drops out and the switch produces no sample beyond the signal's range.
// Blocks are paced loosely so the preparation thread gets its time, as it
// would while a host plays.
TEST(Reverb, ChangingChamberWhileAudioRunsHasNoGapOrClick)
{
    const int block = 256;
    auto plugin = preparedPlugin(2, false, 48000.0, block);
    ASSERT_NE(plugin, nullptr);
    hostParameter(*plugin, "chamber").setValueNotifyingHost(5.0f / 9.0f);
    setPlain(*plugin, "dryWet", "1");

    juce::AudioBuffer<double> buffer(2, block);
    juce::MidiBuffer midi;
    juce::Random random(3);
    const auto runBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample(ch, i, 0.25 * (random.nextDouble() * 2.0 - 1.0));
        plugin->processBlock(buffer, midi);
        double peak = 0.0, sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                peak = std::max(peak, std::abs(buffer.getSample(ch, i)));
                sum += buffer.getSample(ch, i) * buffer.getSample(ch, i);
            }
        return std::make_pair(peak, std::sqrt(sum / (2 * block)));
    };

    // Past the fresh dry gain's ramp down, wait for the first chamber to
    // sound, then let it build up.
    for (int n = 0; n < 4; ++n)
        runBlock();
    int waited = 0;
    while (runBlock().first == 0.0 && waited++ < 4000)
        juce::Thread::sleep(5);
    ASSERT_LT(waited, 4000) << "the first chamber never arrived";
    double peakBefore = 0.0, quietestBefore = 1e9;
    for (int n = 0; n < 400; ++n)
    {
        const auto [peak, rms] = runBlock();
        if (n >= 200)
        {
            peakBefore = std::max(peakBefore, peak);
            quietestBefore = std::min(quietestBefore, rms);
        }
    }

    hostParameter(*plugin, "chamber").setValueNotifyingHost(2.0f / 9.0f);
    double peakAfter = 0.0, quietestAfter = 1e9;
    for (int n = 0; n < 1500; ++n)
    {
        const auto [peak, rms] = runBlock();
        peakAfter = std::max(peakAfter, peak);
        quietestAfter = std::min(quietestAfter, rms);
        if (n % 4 == 0)
            juce::Thread::sleep(2);
    }
    ASSERT_GT(peakBefore, 0.0);
    EXPECT_GT(quietestAfter, 0.1 * quietestBefore) << "a block after the change dropped out";
    EXPECT_LT(peakAfter, 2.0 * peakBefore) << "the change produced a click";
}

// Host automation of stretch arrives on the processing thread; every change
// restarts the preparation, which must never hold up a block. The longest
// block stays far below what one preparation takes (measured offline, where a
// block does wait for it).
TEST(Reverb, AutomatingStretchNeverStallsABlock)
{
    const int block = 512;
    juce::AudioBuffer<double> buffer(2, block);
    juce::MidiBuffer midi;
    using Clock = std::chrono::steady_clock;

    auto offline = preparedPlugin(2, true, 48000.0, block);
    ASSERT_NE(offline, nullptr);
    hostParameter(*offline, "chamber").setValueNotifyingHost(1.0f);
    buffer.clear();
    offline->processBlock(buffer, midi);
    // Offline, the change is followed within a second of audio by a block that waits for the
    // whole preparation: the longest of those blocks is what one preparation takes.
    setPlain(*offline, "stretch", "1.9");
    double passSeconds = 0.0;
    for (int n = 0; n < 48000 / block + 2; ++n)
    {
        const auto passStart = Clock::now();
        offline->processBlock(buffer, midi);
        passSeconds = std::max(passSeconds, std::chrono::duration<double>(Clock::now() - passStart).count());
    }

    auto live = preparedPlugin(2, false, 48000.0, block);
    ASSERT_NE(live, nullptr);
    hostParameter(*live, "chamber").setValueNotifyingHost(1.0f);
    double longestBlock = 0.0;
    for (int n = 0; n < 300; ++n)
    {
        if (n % 10 == 0)
            setPlain(*live, "stretch", juce::String(0.5 + 0.005 * n));
        buffer.clear();
        buffer.setSample(0, 0, 0.5);
        const auto start = Clock::now();
        live->processBlock(buffer, midi);
        longestBlock = std::max(longestBlock, std::chrono::duration<double>(Clock::now() - start).count());
    }
    EXPECT_LT(longestBlock, 0.25 * passSeconds)
        << "longest block " << longestBlock << " s, one preparation " << passSeconds << " s";
}
} // namespace
