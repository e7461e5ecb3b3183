/*
 * Stress-tests the processor across threads: one thread processes audio blocks in a loop while two
 * host threads write random values to every parameter and save and restore the state. Afterwards
 * every block must have stayed finite and every parameter within 0 to 1.
 */
#include "ProcessorFixture.h"

#include <atomic>
#include <thread>

namespace
{
bool allFinite(const juce::AudioBuffer<double>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

// Audio runs on its own thread while two host threads change every parameter
// (pre-EQ included) and save and restore the state a thousand times each. The
// ThreadSanitizer build reports any race; a deadlock hangs the test.
TEST(Threads, AudioKeepsRunningWhileTwoThreadsChangeParametersAndState)
{
    ProcessorFixture f;
    constexpr int block = 256;
    f.prepare(48000.0, block);
    auto& processor = *f.processor;

    std::atomic<bool> hostsDone{false};
    std::atomic<int> nonFiniteBlocks{0};
    int blocksProcessed = 0;
    std::thread audio(
        [&]
        {
            const auto input = makeSignal<double>(2, block);
            juce::AudioBuffer<double> buffer(2, block);
            juce::MidiBuffer midi;
            // Runs until both hosts finish and at least 16 blocks are done, so a minimum of audio
            // is processed even when the hosts finish quickly.
            while (!hostsDone.load() || blocksProcessed < 16)
            {
                // The input is copied in afresh each block, since processing overwrites the buffer
                // in place.
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, input, ch, 0, block);
                processor.processBlock(buffer, midi);
                if (!allFinite(buffer))
                    ++nonFiniteBlocks;
                ++blocksProcessed;
            }
        });

    const auto host = [&](unsigned seed)
    {
        juce::Random random(static_cast<juce::int64>(seed));
        juce::MemoryBlock saved;
        for (int round = 0; round < 1000; ++round)
        {
            // Random normalised values across every parameter, each host drawing from its own
            // seed.
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost(random.nextFloat());
            processor.getStateInformation(saved);
            processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        }
    };
    std::thread first(host, 1u);
    std::thread second(host, 2u);
    first.join();
    second.join();
    // Set only after both hosts have joined, so audio stops after all their work.
    hostsDone = true;
    audio.join();

    EXPECT_EQ(nonFiniteBlocks.load(), 0) << "of " << blocksProcessed << " blocks";
    for (auto* parameter : processor.getParameters())
    {
        EXPECT_GE(parameter->getValue(), 0.0f) << parameter->getName(50);
        EXPECT_LE(parameter->getValue(), 1.0f) << parameter->getName(50);
    }
}
} // namespace
