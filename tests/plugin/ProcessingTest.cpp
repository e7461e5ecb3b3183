/*
 * Exercises the gain ramp and the dry/wet law on their own, then drives whole processors through
 * ProcessorFixture to check block handling. The ramp moves a gain at most 0.01 per sample and
 * reports each block as a start/end segment. The law gives the dry and wet gains for a balance.
 * The processor tests cover the bit-exact dry path, the start-up balance, metering, mono, bypass,
 * over-long blocks and an unprepared instance. Where the wet path would interfere, the balance is
 * set to 0 so only the dry path is measured.
 */
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "plugin/DryWetLaw.h"
#include "plugin/GainRamp.h"

#include <optional>

namespace
{
// 10^(-3/20) ≈ 0.7079, the gain both paths share at a balance of 0.5.
const double minus3dB = std::pow(10.0, -3.0 / 20.0);

TEST(GainRamp, StepsAtMostMaxStepPerSampleAndReachesItsTargetWhenItCan)
{
    // Each case starts a ramp at current and asks for target over n samples, giving the expected
    // segment ends.
    struct RampCase
    {
        const char* name;
        float current, target;
        int n;
        float start, end;
    };
    // With a 0.01 step, 1.0 toward 0.5 over 10 samples ends at 0.9, and 0 toward 1 over 40 ends at
    // 0.4. A 0.005 change jumps at once, so its segment starts already at the target.
    const RampCase cases[] = {
        {"reachable in the block", 1.0f, 0.70794578f, 512, 1.0f, 0.70794578f},
        {"too far for the block, falling", 1.0f, 0.5f, 10, 1.0f, 0.9f},
        {"too far for the block, rising", 0.0f, 1.0f, 40, 0.0f, 0.4f},
        {"small change is a step", 0.5f, 0.505f, 4, 0.505f, 0.505f},
        {"exactly k samples", 0.0f, 0.5f, 50, 0.0f, 0.5f},
        {"no change", 1.0f, 1.0f, 16, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        GainRamp ramp;
        ramp.current = c.current;
        const auto segment = ramp.advance(c.target, c.n);
        EXPECT_FLOAT_EQ(segment.start, c.start) << c.name;
        EXPECT_NEAR(segment.end, c.end, 1e-6) << c.name;
        EXPECT_EQ(ramp.current, segment.end) << c.name;
        EXPECT_EQ(ramp.target, c.target) << c.name;
        // The whole segment may move at most 0.01 per sample times n; the small tolerance absorbs
        // float rounding.
        EXPECT_LE(std::abs(segment.end - segment.start), 0.01f * static_cast<float>(c.n) + 1e-5f) << c.name;
    }

    // A fresh ramp is expected to start at gain 1. Applying target 0 over 8 samples scales sample
    // i by 1 - 0.01 i: the first sample keeps the start gain, and the last gets 0.93, not the
    // segment end 0.92.
    GainRamp ramp;
    std::vector<double> samples(8, 1.0);
    double* channels[] = {samples.data()};
    ramp.apply(0.0f, channels, 1, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(samples[static_cast<size_t>(i)], 1.0 - i * 0.08 / 8.0, 1e-7) << "sample " << i;
}

TEST(DryWetLaw, GainsAtTheCharacteristicPoints)
{
    struct LawCase
    {
        float d;
        double dry, wet;
    };
    // At 0.025 the dry gain is -0.15 dB (about 0.9829). The law mirrors this at 0.975 for the wet
    // gain.
    const double at0025 = std::pow(10.0, -0.15 / 20.0);
    const LawCase cases[] = {
        {0.0f, 1.0, 0.0},
        {0.025f, at0025, 0.0},
        {0.5f, minus3dB, minus3dB},
        {0.975f, 0.0, at0025},
        {1.0f, 0.0, 1.0},
        {0.01f, std::pow(10.0, -0.06 / 20.0), 0.0},
        {0.99f, 0.0, std::pow(10.0, -0.06 / 20.0)},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(DryWetLaw::dryGain(c.d), c.dry, 1e-5) << "dry at " << c.d;
        EXPECT_NEAR(DryWetLaw::wetGain(c.d), c.wet, 1e-5) << "wet at " << c.d;
        // Near-zero within 1e-5 is not enough: a path reported as zero must give exactly 0.0f so
        // it adds nothing to the output.
        if (c.dry == 0.0)
        {
            EXPECT_EQ(DryWetLaw::dryGain(c.d), 0.0f) << "dry must be cut exactly at " << c.d;
        }
        if (c.wet == 0.0)
        {
            EXPECT_EQ(DryWetLaw::wetGain(c.d), 0.0f) << "wet must be cut exactly at " << c.d;
        }
    }
}

TEST(Processing, DryOnlyIsBitIdenticalAndInputGainScales)
{
    for (float inputDb : {0.0f, -20.0f, 6.0f})
    {
        ProcessorFixture f;
        f.set("dryWet", 0.0f);
        f.set("input", inputDb);
        f.prepare();
        const auto input = makeSignal<double>(2, 512);
        auto buffer = input;
        f.process(buffer);
        // For example, -20 dB gives a factor of 0.1 and +6 dB about 1.995.
        const double gain = std::pow(10.0, inputDb / 20.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // Only 0 dB is compared exactly. Any other gain passes through a multiply, so it
                // gets a 1e-15 tolerance.
                if (inputDb == 0.0f)
                    ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i))
                        << "0 dB must be bit-identical";
                else
                    ASSERT_NEAR(buffer.getSample(ch, i), input.getSample(ch, i) * gain, 1e-15)
                        << inputDb << " dB, sample " << i;
            }
    }
}

// Playback starts at the set balance, also when the host sets it after
// preparing (as a VST3 host does, with the first block); changes after that
// ramp by at most 0.01 per sample. The default chamber's first arrival comes
// 9 ms after the input, so these first 320 samples hold the dry path alone.
TEST(Processing, PlaybackStartsAtTheSetBalanceAndLaterChangesRamp)
{
    struct StartCase
    {
        const char* name;
        float balanceBeforePrepare;
        std::optional<float> balanceAfterPrepare;
        double expectedDry;
    };
    // expectedDry is the dry gain itself, because the input is all ones and no wet signal arrives
    // within these 64 samples. A balance set after prepare but before the first block must apply
    // at once, with no ramp from the earlier value.
    const StartCase cases[] = {
        {"fresh instance at the default", 0.5f, std::nullopt, minus3dB},
        {"dry only, set before preparing", 0.0f, std::nullopt, 1.0},
        {"wet only, set after preparing", 0.5f, 1.0f, 0.0},
        {"dry only, set after preparing", 1.0f, 0.0f, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProcessorFixture f;
        f.set("dryWet", c.balanceBeforePrepare);
        f.prepare(48000.0, 64);
        if (c.balanceAfterPrepare)
            f.set("dryWet", *c.balanceAfterPrepare);
        juce::AudioBuffer<double> buffer(2, 64);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0, 64);
        f.process(buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_NEAR(buffer.getSample(ch, i), c.expectedDry, 1e-6)
                    << "channel " << ch << " sample " << i;
    }

    // Starts fully dry, runs one block, then moves to 0.5. The gain must fall from 1 to about
    // 0.7079, which takes about 30 samples at 0.01 per sample. That lies well inside the next
    // 64-sample block.
    ProcessorFixture f;
    f.set("dryWet", 0.0f);
    f.prepare(48000.0, 64);
    juce::AudioBuffer<double> buffer(2, 64);
    const auto processOnes = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0, 64);
        f.process(buffer);
    };
    processOnes();
    f.set("dryWet", 0.5f);
    double previous = 1.0;
    for (int block = 0; block < 4; ++block)
    {
        processOnes();
        for (int i = 0; i < 64; ++i)
        {
            const double gain = buffer.getSample(0, i);
            // The fall per sample is capped at 0.01, and the second check forbids any rise beyond
            // rounding. previous starts at 1.0, so the first ramped sample is checked too.
            ASSERT_LE(previous - gain, 0.01 + 1e-6) << "block " << block << " sample " << i;
            ASSERT_GE(previous - gain, -1e-9) << "block " << block << " sample " << i;
            previous = gain;
        }
    }
    // After four ramped blocks (320 samples in all, still before the wet arrival), the last block
    // sits at the -3 dB gain.
    EXPECT_LT(buffer.getSample(0, 0), 1.0 - 0.1) << "the change took effect";
    EXPECT_NEAR(buffer.getSample(0, 63), minus3dB, 1e-6);
    EXPECT_NEAR(buffer.getSample(1, 63), minus3dB, 1e-6);
}

TEST(Processing, MeteringReportsThePeakOrMinus200)
{
    ProcessorFixture f;
    f.set("dryWet", 0.0f);
    f.prepare();
    juce::AudioBuffer<double> buffer(2, 256);
    buffer.clear();
    buffer.setSample(1, 100, -0.5);
    f.process(buffer);
    // A single -0.5 sample sets the peak: 20·log10(0.5) ≈ -6.02 dB.
    EXPECT_NEAR(f.processor->getMaxOutput_dB(), 20.0 * std::log10(0.5), 1e-9);

    buffer.clear();
    f.process(buffer);
    EXPECT_EQ(f.processor->getMaxOutput_dB(), -200.0) << "silence";

    // A loud block followed by an empty one must leave -200. The meter then reflects only the
    // latest block, not a held peak.
    buffer.setSample(0, 0, 1.0);
    f.process(buffer);
    juce::AudioBuffer<double> empty(2, 0);
    f.process(empty);
    EXPECT_EQ(f.processor->getMaxOutput_dB(), -200.0) << "empty block";
}

TEST(Processing, MonoInstancePassesItsOneChannel)
{
    ProcessorFixture f;
    f.set("dryWet", 0.0f);
    // The third prepare argument gives one channel, and with the balance fully dry that channel
    // must come back unchanged.
    f.prepare(44100.0, 128, 1);
    EXPECT_EQ(f.processor->getTotalNumInputChannels(), 1);
    const auto input = makeSignal<double>(1, 128);
    auto buffer = input;
    f.process(buffer);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
}

TEST(Processing, BypassLeavesBothPrecisionsUntouched)
{
    ProcessorFixture f;
    // Bypass is set before prepare, and both the float and double entries are compared bit for
    // bit.
    f.set("bypass", 1.0f);
    f.prepare();
    const auto floatInput = makeSignal<float>(2, 512);
    auto floatBuffer = floatInput;
    f.process(floatBuffer);
    const auto doubleInput = makeSignal<double>(2, 512);
    auto doubleBuffer = doubleInput;
    f.process(doubleBuffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ(floatBuffer.getSample(ch, i), floatInput.getSample(ch, i));
            ASSERT_EQ(doubleBuffer.getSample(ch, i), doubleInput.getSample(ch, i));
        }
}

// Blocks longer than announced are cut into pieces of the prepared size, with
// the same result as a host that had kept its promise; neither precision
// allocates while processing.
TEST(Processing, OverlongBlocksAreProcessedInPiecesWithoutAllocating)
{
    const int prepared = 256;
    // 845 samples make three full pieces of 256 and a 77-sample remainder.
    const int length = 3 * prepared + 77;
    const auto input = makeSignal<double>(2, length, 7);

    ProcessorFixture reference;
    reference.prepare(48000.0, prepared);
    auto expected = input;
    for (int offset = 0; offset < length; offset += prepared)
    {
        const int n = std::min(prepared, length - offset);
        // This buffer refers to expected's own memory at the given offset, so each piece is
        // processed in place. The reference therefore sees the host-kept-its-promise case.
        juce::AudioBuffer<double> piece(expected.getArrayOfWritePointers(), 2, offset, n);
        reference.process(piece);
    }

    ProcessorFixture doubles;
    doubles.prepare(48000.0, prepared);
    auto doubleBuffer = input;
    juce::MidiBuffer midi;
    // The counter is armed only around processBlock, so the fixture's set-up allocations are not
    // counted.
    AllocationCounter::arm();
    doubles.processor->processBlock(doubleBuffer, midi);
    EXPECT_EQ(AllocationCounter::disarm(), 0u) << "double precision";

    ProcessorFixture floats;
    floats.prepare(48000.0, prepared);
    juce::AudioBuffer<float> floatBuffer(2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            floatBuffer.setSample(ch, i, static_cast<float>(input.getSample(ch, i)));
    AllocationCounter::arm();
    floats.processor->processBlock(floatBuffer, midi);
    EXPECT_EQ(AllocationCounter::disarm(), 0u) << "single precision";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ(doubleBuffer.getSample(ch, i), expected.getSample(ch, i)) << "sample " << i;
            // The float path converts the input to float and back, so it can only match within
            // 1e-6.
            ASSERT_NEAR(floatBuffer.getSample(ch, i), expected.getSample(ch, i), 1e-6) << "sample " << i;
        }
}

// prepare is never called here; process must then return the input untouched.
TEST(Processing, UnpreparedProcessorLeavesAudioAlone)
{
    ProcessorFixture f;
    const auto input = makeSignal<double>(2, 64);
    auto buffer = input;
    f.process(buffer);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
}
} // namespace
