#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "preparation/IRCalculation.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int waitMs = 60000;
// Longer than any test: a preparation keeps the chamber it used.
constexpr int holdAllTestMs = 600000;

void settle(ProcessorFixture& f)
{
    ASSERT_TRUE(f.processor->getPreparation()->waitUntilIdle(waitMs));
}

size_t preparedLength(ProcessorFixture& f)
{
    return f.processor->getAgent(0, 0)->getResponseLength();
}

// Ends a pass at the chosen stop test, to interrupt it at a known point.
struct InterruptibleCalculation : IRCalculation
{
    using IRCalculation::IRCalculation;
    ~InterruptibleCalculation() override { stopThread(-1); }

    std::atomic<int> stopAtCheck{-1};
    mutable std::atomic<int> checks{0};

    bool shouldStop() const override
    {
        const int n = ++checks;
        return IRCalculation::shouldStop() || (stopAtCheck >= 0 && n >= stopAtCheck);
    }
};

TEST(Preparation, NothingHappensBeforeTheHostNamesARate)
{
    ProcessorFixture f;
    f.processor->updateFalters(false);
    settle(f);
    EXPECT_FALSE(f.processor->getPreparation()->isChamberCached(0));
    EXPECT_EQ(f.processor->getPreparation()->getImportCount(), 0);
    EXPECT_FALSE(f.processor->getAgent(0, 0)->hasLiveFalter());
}

TEST(Preparation, ReturningToAChamberUsesTheCache)
{
    ProcessorFixture f;
    auto* preparation = f.processor->getPreparation();
    preparation->setChamberHoldMs(holdAllTestMs);
    f.set("chamber", 7);
    f.prepare(48000.0, 512);
    settle(f);
    EXPECT_EQ(preparation->getImportCount(), 2) << "each of its two files decoded once";

    f.set("chamber", 5);
    settle(f);
    EXPECT_EQ(preparation->getImportCount(), 4);
    f.set("chamber", 7);
    settle(f);
    EXPECT_EQ(preparation->getImportCount(), 4) << "chamber 7 must not be decoded again";
    EXPECT_TRUE(preparation->isChamberCached(5));
    EXPECT_TRUE(preparation->isChamberCached(7));
}

// The pre-delay is not part of the responses (the feeds are delayed instead),
// but the tail reported to the host includes it.
TEST(Preparation, StretchSetsTheLengthOfEveryResponseAndPreDelayAddsToTheTail)
{
    ProcessorFixture f;
    f.set("chamber", 7);
    f.set("stretch", 2.0f);
    f.prepare(48000.0, 512);
    settle(f);
    // At 48 kHz and stretch 2 the target rate is the files' own: no resampling.
    const size_t imported = preparedLength(f);
    ASSERT_GT(imported, 10000u);

    struct LengthCase
    {
        const char* name;
        double rate;
        float stretch, predelay;
        size_t expected;
    };
    const LengthCase cases[] = {
        {"48k stretch 1", 48000.0, 1.0f, 0.0f, (imported + 1) / 2},
        {"48k stretch 1, pre-delay 0.25 s", 48000.0, 1.0f, 0.25f, (imported + 1) / 2},
        {"96k stretch 1", 96000.0, 1.0f, 0.0f, imported},
        {"48k stretch 2 again", 48000.0, 2.0f, 0.0f, imported},
    };
    for (const auto& c : cases)
    {
        f.set("stretch", c.stretch);
        f.set("predelay", c.predelay);
        f.processor->prepareToPlay(c.rate, 512);
        settle(f);
        for (size_t input = 0; input < 2; ++input)
            for (size_t output = 0; output < 2; ++output)
            {
                EXPECT_EQ(f.processor->getAgent(input, output)->getResponseLength(), c.expected)
                    << c.name << " agent " << input << output;
            }
        EXPECT_NEAR(f.processor->getTailLengthSeconds(),
                    static_cast<double>(c.expected) / c.rate + static_cast<double>(c.predelay), 1e-9)
            << c.name;
    }
}

TEST(Preparation, InterruptedImportLeavesNoCacheEntryButACacheHitSurvives)
{
    ProcessorFixture f;
    f.set("chamber", 2);
    f.prepare(48000.0, 512);
    settle(f);

    // A cache of its own: the processor's preparation holds chamber 2 in the shared one.
    ChamberCache cache;
    InterruptibleCalculation calculation(*f.processor, cache);
    calculation.setChamberHoldMs(holdAllTestMs);
    calculation.startThread();

    // Stop inside the import of a chamber that is not cached.
    calculation.stopAtCheck = 4;
    calculation.requestPass(true);
    ASSERT_TRUE(calculation.waitUntilIdle(waitMs));
    EXPECT_FALSE(calculation.isChamberCached(2));

    // A complete pass fills the cache.
    calculation.stopAtCheck = -1;
    calculation.requestPass(true);
    ASSERT_TRUE(calculation.waitUntilIdle(waitMs));
    EXPECT_TRUE(calculation.isChamberCached(2));
    const int imports = calculation.getImportCount();

    // Stop after the copy, during the stretch: the cached chamber stays cached.
    calculation.checks = 0;
    calculation.stopAtCheck = 2;
    calculation.requestPass(true);
    ASSERT_TRUE(calculation.waitUntilIdle(waitMs));
    EXPECT_TRUE(calculation.isChamberCached(2));
    EXPECT_EQ(calculation.getImportCount(), imports);
}

// Processors of one process decode a chamber once and share it; a chamber nobody
// uses any more is let go beyond the most recently released one.
TEST(Preparation, ProcessorsShareDecodedChambersAndLetGoOfUnusedOnes)
{
    ProcessorFixture a, b;
    for (auto* f : {&a, &b})
    {
        f->processor->getPreparation()->setChamberHoldMs(holdAllTestMs);
        f->set("chamber", 7);
        f->prepare(48000.0, 512);
        settle(*f);
    }
    auto* first = a.processor->getPreparation();
    auto* second = b.processor->getPreparation();
    auto& cache = first->getChamberCache();
    ASSERT_EQ(&cache, &second->getChamberCache());
    ASSERT_NE(first->getHeldChamber(), nullptr);
    EXPECT_EQ(first->getHeldChamber(), second->getHeldChamber()) << "one decoded copy for both";
    EXPECT_EQ(first->getImportCount() + second->getImportCount(), 2) << "its two files decoded once";
    EXPECT_EQ(cache.getHolderCount(7), 2);
    EXPECT_EQ(a.processor->getAgent(0, 0)->getImpulseResponse(), nullptr)
        << "the convolvers hold their own copy; the prepared response is not kept";
    EXPECT_GT(a.processor->getAgent(0, 0)->getResponseLength(), 0u);

    // Both move away: chamber 7 is unused, kept as the most recently released one.
    a.set("chamber", 5);
    settle(a);
    EXPECT_EQ(cache.getHolderCount(7), 1);
    b.set("chamber", 6);
    settle(b);
    EXPECT_EQ(cache.getHolderCount(7), 0);
    EXPECT_TRUE(cache.contains(7));

    // Another release makes chamber 5 the most recent unused one, and chamber 7 goes.
    a.set("chamber", 4);
    settle(a);
    EXPECT_FALSE(cache.contains(7));
    EXPECT_TRUE(cache.contains(5));
    EXPECT_EQ(cache.getChamberCount(), 3u) << "4 and 6 in use, 5 kept";
    const int imports = first->getImportCount() + second->getImportCount();
    b.set("chamber", 5);
    settle(b);
    EXPECT_EQ(first->getImportCount() + second->getImportCount(), imports) << "5 came from the cache";
    EXPECT_EQ(second->getHeldChamber()->responses.size(), 4u);
}

// Once no pass has run for the hold time a preparation lets go of its chamber, and the
// cache forgets it; the next pass decodes it again and builds the same responses, with
// the loudness measure of the first decoding.
TEST(Preparation, AnIdlePreparationLetsGoOfItsChamberAndBuildsTheSameResponsesAfter)
{
    ProcessorFixture f;
    auto* preparation = f.processor->getPreparation();
    preparation->setChamberHoldMs(holdAllTestMs);
    for (size_t input = 0; input < 2; ++input)
        for (size_t output = 0; output < 2; ++output)
            f.processor->getAgent(input, output)->setKeepsResponse(true);
    const auto responses = [&f]
    {
        std::vector<std::vector<double>> kept;
        for (size_t input = 0; input < 2; ++input)
            for (size_t output = 0; output < 2; ++output)
            {
                const auto response = f.processor->getAgent(input, output)->getImpulseResponse();
                kept.push_back(response != nullptr ? response->samples : std::vector<double>());
            }
        return kept;
    };
    f.set("chamber", 7);
    f.set("stretch", 1.5f); // away from 1, where the loudness measure sets the level
    f.prepare(44100.0, 512);
    settle(f);
    const auto before = responses();
    ASSERT_FALSE(before[0].empty());
    const auto loudness = preparation->getHeldChamber()->getLoudness();
    const int imports = preparation->getImportCount();

    preparation->setChamberHoldMs(0);
    auto& cache = preparation->getChamberCache();
    for (int waited = 0; waited < waitMs && cache.contains(7); waited += 5)
        juce::Thread::sleep(5);
    EXPECT_FALSE(cache.contains(7));
    EXPECT_EQ(preparation->getHeldChamber(), nullptr);

    preparation->setChamberHoldMs(holdAllTestMs);
    f.processor->updateFalters(false);
    settle(f);
    EXPECT_EQ(preparation->getImportCount(), imports + 2) << "decoded again";
    ASSERT_NE(preparation->getHeldChamber(), nullptr);
    EXPECT_EQ(preparation->getHeldChamber()->getLoudness(), loudness) << "not measured again";
    EXPECT_EQ(responses(), before);
}

// A convolver replaced while audio runs plays on only for the cross-fade; then the
// preparation thread deletes it, and the audio thread neither allocates nor frees.
TEST(Preparation, ReplacedConvolversAreDeletedOffTheAudioThreadAfterTheirCrossFade)
{
    constexpr int block = 256;
    ProcessorFixture f;
    f.set("chamber", 7);
    f.prepare(48000.0, block);
    settle(f);
    auto buffer = makeSignal<double>(2, block);
    juce::MidiBuffer midi;
    for (int n = 0; n < 8; ++n)
        f.processor->processBlock(buffer, midi);

    const auto standbyCount = [&]
    {
        int count = 0;
        for (size_t k = 0; k < 4; ++k)
            count += f.processor->getAgent(k / 2, k % 2)->getStandbyFalter() != nullptr ? 1 : 0;
        return count;
    };
    EXPECT_EQ(standbyCount(), 0) << "the first convolvers replaced none";

    f.set("chamber", 5);
    settle(f);
    EXPECT_EQ(standbyCount(), 4) << "the previous convolvers stay for the cross-fade";

    const int crossfadeBlocks = IRWorker<double>::crossfadeSamples / block;
    for (int n = 0; n < 2000 && (n <= crossfadeBlocks || standbyCount() > 0); ++n)
    {
        AllocationCounter::arm();
        f.processor->processBlock(buffer, midi);
        const auto allocations = AllocationCounter::disarm();
        ASSERT_EQ(allocations, 0u) << "block " << n;
        ASSERT_EQ(AllocationCounter::releasesSeen(), 0u) << "block " << n;
        if (n >= crossfadeBlocks)
            juce::Thread::sleep(5); // the preparation thread looks for them every few ms
    }
    EXPECT_EQ(standbyCount(), 0) << "deleted once the cross-fade ended";
}

// The pre-delay delays the feeds ahead of the convolvers: the wet output is the
// convolution with the response preceded by as many zeros, within rounding.
TEST(Preparation, TheWetPathIsTheExactTrueStereoConvolutionAfterThePreDelay)
{
    const int block = 512;
    const int length = 3 * 8192 + 300; // past the head, the first tail piece and into the tail

    // Reference: the impulse through the feed filters, convolved directly.
    FeedFilters filters;
    filters.update(48000.0, 0);
    std::vector<double> feed(static_cast<size_t>(length), 0.0);
    feed[0] = 1.0;
    filters.process(0, feed.data(), length);
    std::vector<double> expectedLeft, expectedRight;

    struct DelayCase
    {
        float seconds;
        int samples; // at 48 kHz
    };
    for (const auto& c :
         {DelayCase{0.0f, 0}, DelayCase{0.0625f, 3000}, DelayCase{0.25f, 12000}, DelayCase{1.0f, 48000}})
    {
        SCOPED_TRACE("pre-delay " + std::to_string(c.seconds));
        ProcessorFixture f;
        for (size_t output = 0; output < 2; ++output)
            f.processor->getAgent(0, output)->setKeepsResponse(true);
        f.set("chamber", 7);
        f.set("dryWet", 1.0f);
        f.set("predelay", c.seconds);
        f.prepare(48000.0, block);
        settle(f);

        if (expectedLeft.empty())
        {
            const auto toLeft = f.processor->getAgent(0, 0)->getImpulseResponse();
            const auto toRight = f.processor->getAgent(0, 1)->getImpulseResponse();
            ASSERT_NE(toLeft, nullptr);
            ASSERT_NE(toRight, nullptr);
            for (int n = 0; n < length; ++n)
            {
                long double left = 0.0L, right = 0.0L;
                const int limit = std::min<int>(n, static_cast<int>(toLeft->samples.size()) - 1);
                for (int k = 0; k <= limit; ++k)
                {
                    left += static_cast<long double>(toLeft->samples[static_cast<size_t>(k)]) *
                            feed[static_cast<size_t>(n - k)];
                    right += static_cast<long double>(toRight->samples[static_cast<size_t>(k)]) *
                             feed[static_cast<size_t>(n - k)];
                }
                expectedLeft.push_back(static_cast<double>(left));
                expectedRight.push_back(static_cast<double>(right));
            }
        }

        // Let the agents finish their fade-in on silence, then send a left impulse.
        juce::AudioBuffer<double> buffer(2, block);
        buffer.clear();
        f.process(buffer);

        double worst = 0.0, peak = 0.0, early = 0.0;
        const int total = c.samples + length;
        for (int offset = 0; offset < total; offset += block)
        {
            buffer.clear();
            if (offset == 0)
                buffer.setSample(0, 0, 1.0);
            f.process(buffer);
            for (int i = 0; i < block && offset + i < total; ++i)
            {
                const int n = offset + i - c.samples;
                if (n < 0)
                {
                    early =
                        std::max({early, std::abs(buffer.getSample(0, i)), std::abs(buffer.getSample(1, i))});
                    continue;
                }
                worst =
                    std::max({worst, std::abs(buffer.getSample(0, i) - expectedLeft[static_cast<size_t>(n)]),
                              std::abs(buffer.getSample(1, i) - expectedRight[static_cast<size_t>(n)])});
                peak = std::max({peak, std::abs(expectedLeft[static_cast<size_t>(n)]),
                                 std::abs(expectedRight[static_cast<size_t>(n)])});
            }
        }
        ASSERT_GT(peak, 1e-3);
        EXPECT_LT(early, 1e-12 * peak) << "nothing before the pre-delay but FFT rounding";
        EXPECT_LT(worst, 1e-12 * peak) << "worst error " << worst << " against peak " << peak;
    }
}

// A pre-delay change starts no preparation: the convolvers stay, the delay
// moves on the audio thread without allocating, and the tail follows it.
TEST(Preparation, ChangingThePreDelayRebuildsNothing)
{
    ProcessorFixture f;
    f.set("chamber", 7);
    f.prepare(48000.0, 256);
    settle(f);
    auto* live = f.processor->getAgent(1, 1)->getLiveFalter();
    const double tail = f.processor->getTailLengthSeconds();

    auto buffer = makeSignal<double>(2, 256);
    juce::MidiBuffer midi;
    for (int n = 0; n < 200; ++n)
    {
        f.set("predelay", static_cast<float>(n % 50) / 49.0f);
        EXPECT_TRUE(f.processor->getPreparation()->isIdle());
        AllocationCounter::arm();
        f.processor->processBlock(buffer, midi);
        ASSERT_EQ(AllocationCounter::disarm(), 0u) << "block " << n;
    }
    EXPECT_EQ(f.processor->getAgent(1, 1)->getLiveFalter(), live);
    EXPECT_NEAR(f.processor->getTailLengthSeconds(), tail + 1.0, 1e-6) << "the last pre-delay set was 1 s";
}

TEST(Preparation, OfflineBlocksWaitForThePendingPreparation)
{
    ProcessorFixture f;
    f.set("chamber", 7);
    f.set("dryWet", 1.0f);
    f.processor->setNonRealtime(true);
    f.prepare(48000.0, 256);

    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    f.process(buffer);
    EXPECT_TRUE(f.processor->getPreparation()->isIdle())
        << "the first offline block waited for the convolvers";
    EXPECT_TRUE(f.processor->getAgent(0, 0)->hasLiveFalter());
    double energy = 0.0;
    for (int i = 0; i < 256; ++i)
        energy += std::abs(buffer.getSample(1, i));
    EXPECT_GT(energy, 0.0) << "the very first block already reverberates";

    // The double-precision entry waits as well.
    f.set("chamber", 8);
    juce::AudioBuffer<double> doubles(2, 256);
    doubles.clear();
    f.process(doubles);
    EXPECT_TRUE(f.processor->getPreparation()->isIdle());
    EXPECT_EQ(preparedLength(f), f.processor->getAgent(1, 1)->getResponseLength());
}

// A bounce with the stretch automated on every block: one preparation per second of audio at
// most, whatever the machine's speed, so the render is the same every time and ends on the
// automation's last value.
TEST(Preparation, OfflineAutomationIsFollowedOncePerSecondAndRendersTheSameEveryTime)
{
    constexpr int block = 512;
    constexpr int blocks = 4 * 48000 / block; // 4 s of audio
    const auto bounce = [](std::vector<float>& out, int& fullPreparations, size_t& finalLength)
    {
        ProcessorFixture f;
        f.set("chamber", 2);
        f.set("dryWet", 1.0f);
        f.processor->setNonRealtime(true);
        f.prepare(48000.0, block);
        const int before = f.processor->getPreparationRequestCount(false);
        for (int b = 0; b < blocks; ++b)
        {
            // Automation that moves on every block, then holds its last value for a second.
            if (b < blocks - 48000 / block)
                f.set("stretch", 0.5f + static_cast<float>(b % 40) / 40.0f);
            auto chunk = makeSignal<float>(2, block);
            f.process(chunk);
            out.insert(out.end(), chunk.getReadPointer(1), chunk.getReadPointer(1) + block);
        }
        fullPreparations = f.processor->getPreparationRequestCount(false) - before;
        finalLength = preparedLength(f);
    };

    std::vector<float> first, second;
    int firstCount = 0, secondCount = 0;
    size_t firstLength = 0, secondLength = 0;
    bounce(first, firstCount, firstLength);
    bounce(second, secondCount, secondLength);
    EXPECT_LE(firstCount, 4) << "at most one preparation per second of audio";
    EXPECT_GE(firstCount, 3) << "the automation is followed";
    EXPECT_EQ(first, second) << "two bounces of the same automation render the same";

    ProcessorFixture held;
    held.set("chamber", 2);
    held.set("stretch", 0.5f + static_cast<float>((blocks - 48000 / block - 1) % 40) / 40.0f);
    held.processor->setNonRealtime(true);
    held.prepare(48000.0, block);
    settle(held);
    EXPECT_EQ(firstLength, preparedLength(held)) << "the last automated stretch is the one installed";
}

// While the stretch is dragged, each pass builds only the first seconds of the longest chamber, so
// that it lands quickly; the pass after the drag builds the whole response.
TEST(Preparation, DragPassesBuildTheFirstSecondsAndThePassAfterTheDragAllOfIt)
{
    ProcessorFixture f;
    f.set("chamber", 9);
    f.prepare(48000.0, 512);
    settle(f);

    f.processor->sliderDragInProgress = true;
    f.set("stretch", 1.5f);
    settle(f);
    const size_t dragged = f.processor->getAgent(0, 0)->getResponseLength();
    EXPECT_GT(dragged, static_cast<size_t>(2.4 * 48000));
    EXPECT_LE(dragged, static_cast<size_t>(2.5 * 48000) + 1);

    f.processor->sliderDragInProgress = false;
    f.processor->updateFalters(false);
    settle(f);
    ProcessorFixture direct;
    direct.set("chamber", 9);
    direct.set("stretch", 1.5f);
    direct.prepare(48000.0, 512);
    settle(direct);
    EXPECT_EQ(f.processor->getAgent(0, 0)->getResponseLength(),
              direct.processor->getAgent(0, 0)->getResponseLength());
    EXPECT_GT(f.processor->getAgent(0, 0)->getResponseLength(), 4 * dragged);
}

TEST(Preparation, DestroyingTheProcessorDuringAPassIsSafe)
{
    for (int chamber : {9, 8, 0})
    {
        ProcessorFixture f;
        f.set("chamber", static_cast<float>(chamber));
        f.set("stretch", 1.7f);
        f.prepare(44100.0, 64);
        juce::AudioBuffer<double> buffer(2, 64);
        buffer.clear();
        f.process(buffer);
        f.processor.reset();
    }
}
} // namespace

// The two convolvers of each input keep one copy of its spectra, and stay in step through chamber
// changes, stretch drags and their cross-fades while audio runs; in a mono layout they share nothing.
TEST(Preparation, TheTwoConvolversOfAnInputShareItsSpectraAndStayInStep)
{
    ProcessorFixture f;
    constexpr int block = 512;
    f.set("chamber", 5);
    f.prepare(48000.0, block);
    settle(f);

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            const auto input = makeSignal<double>(2, block);
            juce::AudioBuffer<double> buffer(2, block);
            juce::MidiBuffer midi;
            while (!done.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, input, ch, 0, block);
                f.processor->processBlock(buffer, midi);
            }
        });

    const auto check = [&](const std::string& step)
    {
        SCOPED_TRACE(step);
        settle(f);
        for (size_t input = 0; input < 2; ++input)
        {
            auto* toLeft = f.processor->getAgent(input, 0)->getLiveFalter();
            auto* toRight = f.processor->getAgent(input, 1)->getLiveFalter();
            ASSERT_NE(toLeft, nullptr);
            ASSERT_NE(toRight, nullptr);
            EXPECT_GE(toLeft->countSharedInputSpectra(*toRight), 2u) << "input " << input;
            EXPECT_FALSE(toLeft->hasLostStep() || toRight->hasLostStep()) << "input " << input;
        }
    };
    for (int chamber : {9, 1, 9})
    {
        f.set("chamber", chamber);
        check("chamber " + std::to_string(chamber));
    }
    f.processor->sliderDragInProgress = true;
    for (int step = 0; step < 10; ++step)
    {
        f.set("stretch", 1.0f + 0.1f * static_cast<float>(step));
        juce::Thread::sleep(15);
    }
    check("during a drag");
    f.processor->sliderDragInProgress = false;
    f.processor->updateFalters(false);
    check("after the drag");
    done = true;
    audio.join();

    // A mono layout runs only the first agent of its input: nothing may be shared with the second,
    // which stands still.
    ProcessorFixture mono;
    mono.set("chamber", 5);
    mono.prepare(48000.0, block, 1);
    settle(mono);
    auto* first = mono.processor->getAgent(0, 0)->getLiveFalter();
    auto* second = mono.processor->getAgent(0, 1)->getLiveFalter();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->countSharedInputSpectra(*second), 0u);
}
