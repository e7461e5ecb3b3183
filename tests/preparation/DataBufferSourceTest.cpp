/*
 * Checks how DataBufferSource plays a shared buffer of doubles into float audio blocks. Its read
 * position carries on from one call to the next. Requested samples past the buffer's end come out
 * as zeros, and samples outside the requested range keep their old values. prepareToPlay and
 * releaseResources move the position back to the start. The helpers build a ramp whose samples all
 * differ and a block pre-filled with 7.0, so any sample that is unwritten, shifted or written
 * outside the range shows up.
 */
#include "preparation/DataBufferSource.h"

#include <gtest/gtest.h>

namespace
{
// Sample i holds 0.25 + 0.01 i, so index 0 is 0.25 and index 9 is 0.34. Every value is distinct
// and nonzero, so a read from the wrong index or a zeroed sample fails the comparison.
DataBuffer<double>::Ptr makeRamp(size_t length)
{
    DataBuffer<double>::Ptr buffer = new DataBuffer<double>(length);
    for (size_t i = 0; i < length; ++i)
        buffer->samples[i] = 0.25 + 0.01 * static_cast<double>(i);
    return buffer;
}

// Fills every channel with 7.0, a value that neither the ramp nor silence produces. Any sample
// still holding 7.0 was not written.
juce::AudioBuffer<float> makeDirtyBuffer(int channels, int length)
{
    juce::AudioBuffer<float> block(channels, length);
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill(block.getWritePointer(channel), 7.0f, length);
    return block;
}

// ASSERT_EQ inside this void helper returns only from the helper, not from the test. It reports
// the first nonzero sample in [begin, end) and skips the rest of that range.
void expectSilence(const juce::AudioBuffer<float>& block, int channel, int begin, int end, const char* what)
{
    for (int i = begin; i < end; ++i)
        ASSERT_EQ(block.getSample(channel, i), 0.0f) << what << ": channel " << channel << " sample " << i;
}
} // namespace

TEST(DataBufferSource, DeliversTheSamplesThenSilenceForEver)
{
    const auto ramp = makeRamp(10);
    DataBufferSource<double> source(ramp);
    source.prepareToPlay(8192, 48000.0);

    auto block = makeDirtyBuffer(1, 8192);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 8192));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(block.getSample(0, i), static_cast<float>(ramp->samples[static_cast<size_t>(i)])) << i;
    // The buffer has only 10 samples, so the other 8182 requested samples must be zeros.
    expectSilence(block, 0, 10, 8192, "first call, past the end");

    // Refilling with 7.0 proves that the zeros below come from the second call and were not left
    // over from the first.
    block = makeDirtyBuffer(1, 8192);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 8192));
    expectSilence(block, 0, 0, 8192, "second call");
}

TEST(DataBufferSource, ContinuesAcrossCallsAndWritesOnlyTheRequestedRange)
{
    const auto ramp = makeRamp(100);
    DataBufferSource<double> source(ramp);

    auto block = makeDirtyBuffer(2, 64);
    // Reads buffer samples 0..59 into offsets 0..59 on both channels, which moves the read
    // position to 60.
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 60));
    // Requests 50 samples starting at offset 10. Only buffer samples 60..99 remain, so offsets
    // 10..49 get those 40 samples and offsets 50..59 get zeros.
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 10, 50));

    // The second call starts at sample 60 of the buffer, written from offset 10: 40 samples, then silence.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(block.getSample(0, 10 + i), static_cast<float>(ramp->samples[static_cast<size_t>(60 + i)]))
            << i;
    expectSilence(block, 0, 50, 60, "beyond the end, inside the request");
    expectSilence(block, 1, 10, 60, "second channel");
    // The request covers offsets 10 to 59, so offset 60 must still hold the 7.0 fill.
    EXPECT_EQ(block.getSample(0, 60), 7.0f) << "a sample after the requested range was written";
    // Offset 9 was written only by the first call, so a zero here shows that call also wrote zeros
    // to the second channel instead of leaving it alone.
    EXPECT_EQ(block.getSample(1, 9), 0.0f) << "the first call should have silenced channel 1 too";
}

TEST(DataBufferSource, PrepareAndReleaseRewind)
{
    const auto ramp = makeRamp(20);
    DataBufferSource<double> source(ramp);
    juce::AudioBuffer<float> block(1, 20);

    // Reads 15 samples, which leaves the position at 15, then calls the given rewind and reads one
    // sample. Without a rewind that sample would be buffer index 15, which is 0.40. After a rewind
    // it is index 0, which is 0.25.
    const auto firstSampleAfter = [&](auto&& rewind)
    {
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 15));
        rewind();
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 1));
        return block.getSample(0, 0);
    };

    EXPECT_EQ(firstSampleAfter([&] { source.prepareToPlay(512, 44100.0); }), 0.25f) << "prepareToPlay";
    EXPECT_EQ(firstSampleAfter([&] { source.releaseResources(); }), 0.25f) << "releaseResources";
}

TEST(DataBufferSource, NullBufferPlaysSilence)
{
    // A default-constructed Ptr is null, so the source holds no buffer at all.
    const DataBuffer<double>::Ptr nothing;
    DataBufferSource<double> source(nothing);
    auto block = makeDirtyBuffer(2, 32);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 32));
    expectSilence(block, 0, 0, 32, "null buffer");
    expectSilence(block, 1, 0, 32, "null buffer");
}
