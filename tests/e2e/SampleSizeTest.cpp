// A host that sets up one sample size and then sends the other.
#include "BundleFixture.h"

#include <cmath>

// Prepares the plug-in for one precision, then sends it 200 blocks of the other sample type, each
// carrying a continuing sine. Every block must come back unchanged.
TEST(HostCalls, BlocksOfTheOtherSampleSizeAreRefusedNotMisread)
{
    struct Case
    {
        juce::AudioProcessor::ProcessingPrecision setUp;
        const char* name;
    };
    for (const auto& c : {Case{juce::AudioProcessor::doublePrecision, "set up for double, sent float"},
                          Case{juce::AudioProcessor::singlePrecision, "set up for float, sent double"}})
    {
        auto plugin = preparedPlugin(2, true, 48000.0, 256, c.setUp);
        ASSERT_NE(plugin, nullptr) << c.name;
        juce::MidiBuffer midi;
        for (int block = 0; block < 200; ++block)
        {
            const auto check = [&](auto& buffer)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample(ch, i,
                                         static_cast<float>(0.25 * std::sin(0.01 * (i + 256 * block))));
                // The copy is taken before processing so the comparison sees the exact input. The
                // sine is computed in double and cast to float, so both buffer types hold the same
                // values.
                const auto before = buffer;
                plugin->processBlock(buffer, midi);
                // Refused: the buffers are left as they were, never filled from a misread.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i))
                            << c.name << " block " << block;
            };
            // A plug-in prepared for double gets float buffers, and one prepared for float gets
            // double buffers.
            if (c.setUp == juce::AudioProcessor::doublePrecision)
            {
                juce::AudioBuffer<float> buffer(2, 256);
                check(buffer);
            }
            else
            {
                juce::AudioBuffer<double> buffer(2, 256);
                check(buffer);
            }
        }
    }
}
