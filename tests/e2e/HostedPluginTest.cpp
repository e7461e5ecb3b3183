/*
 * Hosts the built bundle through JUCE's VST3 layer and checks what a DAW sees. The tests cover the
 * name, capabilities and parameter list, the accepted bus layouts, a state round trip between two
 * instances, the dry path at both sample precisions, and the host bypass. expectDryPath drives one
 * prepared instance with a sine that runs on across eight blocks. It compares each output sample
 * with the input scaled by the input gain.
 */
#include "BundleFixture.h"

#include <cmath>

namespace
{
TEST(HostedPlugin, ShowsItsIdentityAndSevenParametersWithTheHostBypass)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Corvalune");
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(plugin->hasEditor());
    EXPECT_TRUE(plugin->supportsDoublePrecisionProcessing());
    EXPECT_FALSE(plugin->acceptsMidi());

    juce::StringArray names;
    for (auto* p : plugin->getParameters())
        names.add(p->getName(100));
    EXPECT_EQ(names,
              juce::StringArray({"chamber", "stretch", "predelay", "dryWet", "input", "bypass", "preEQ"}))
        << names.joinIntoString(", ").toStdString();

    // The bypass parameter appears in the list above and is also the one the host uses for its
    // bypass switch.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(bypass->getName(100), "bypass");

    EXPECT_EQ(hostParameter(*plugin, "chamber").getNumSteps(), 10);
    // Normalised 1.0 is the top of the ten chamber steps.
    EXPECT_EQ(hostParameter(*plugin, "chamber").getText(1.0f, 100), "Digital Buddha");
    // The host sees the pre-EQ's six presets as steps (a VST3 stepCount of 5).
    EXPECT_TRUE(hostParameter(*plugin, "preEQ").isDiscrete());
    EXPECT_EQ(hostParameter(*plugin, "preEQ").getNumSteps(), 6);
    EXPECT_FLOAT_EQ(hostParameter(*plugin, "stretch").getDefaultValue(), 0.9f / 1.9f);
    // Under the mapping expectDryPath uses, (dB + 20) / 26, the starting value 20/26 is 0 dB of
    // input gain.
    EXPECT_FLOAT_EQ(hostParameter(*plugin, "input").getValue(), 20.0f / 26.0f);
}

TEST(HostedPlugin, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE(plugin, nullptr);
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const LayoutCase cases[] = {
        {"stereo/stereo", Set::stereo(), Set::stereo(), true},
        {"mono/mono", Set::mono(), Set::mono(), true},
        {"stereo/mono", Set::stereo(), Set::mono(), false},
        {"mono/stereo", Set::mono(), Set::stereo(), false},
        {"5.1/5.1", Set::create5point1(), Set::create5point1(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        // checkBusesLayoutSupported only asks; the instance keeps the layout it was loaded with.
        EXPECT_EQ(plugin->checkBusesLayoutSupported(layout), c.accepted) << c.name;
    }
}

TEST(HostedPlugin, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto source = loadBuiltPlugin();
    auto target = loadBuiltPlugin();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);

    // chamber at 6/9 selects the seventh of its ten steps, whose name is checked after the
    // restore.
    const std::pair<const char*, float> settings[] = {
        {"chamber", 6.0f / 9.0f}, {"stretch", 0.25f}, {"predelay", 0.4f},
        {"dryWet", 0.8f},         {"input", 0.1f},    {"preEQ", 0.6f},
    };
    for (const auto& [id, value] : settings)
        hostParameter(*source, id).setValueNotifyingHost(value);

    juce::MemoryBlock state;
    source->getStateInformation(state);
    // The saved blob goes into a separately loaded instance, so the two share nothing but these
    // bytes.
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    for (const auto& [id, value] : settings)
        EXPECT_NEAR(hostParameter(*target, id).getValue(), hostParameter(*source, id).getValue(), 1e-6) << id;
    EXPECT_EQ(hostParameter(*target, "chamber").getText(hostParameter(*target, "chamber").getValue(), 100),
              "Reflective Room");
}

// With inputDb 0 the dry path must be bit-exact; otherwise exact up to the
// parameter's single-precision storage.
template <typename Sample>
void expectDryPath(juce::AudioProcessor::ProcessingPrecision precision, int channels, float inputDb)
{
    auto plugin = preparedPlugin(channels, false, 48000.0, 256, precision);
    ASSERT_NE(plugin, nullptr);
    hostParameter(*plugin, "dryWet").setValueNotifyingHost(0.0f);
    if (inputDb != 0.0f)
        hostParameter(*plugin, "input").setValueNotifyingHost((inputDb + 20.0f) / 26.0f);

    // -6 dB gives a gain of 10^-0.3, about 0.501; the zero tolerance at 0 dB demands the input
    // back bit for bit.
    const double gain = std::pow(10.0, inputDb / 20.0);
    const double tolerance = inputDb == 0.0f ? 0.0 : 1e-6;
    juce::AudioBuffer<Sample> buffer(channels, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(ch, i, static_cast<Sample>(0.5 * std::sin(0.05 * (block * 256 + i) + ch)));
        // Parameter changes reach the plug-in with the first block, which is already at
        // the balance they set.
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const double expected = gain * 0.5 * std::sin(0.05 * (block * 256 + i) + ch);
                // expected is cast to Sample first, so a float run is compared against a
                // float-rounded target.
                ASSERT_NEAR(buffer.getSample(ch, i), static_cast<Sample>(expected), tolerance)
                    << "block " << block << " channel " << ch << " sample " << i;
            }
    }
    plugin->releaseResources();
}

TEST(HostedPlugin, SingleAndDoublePrecisionRunTheDryPath)
{
    expectDryPath<float>(juce::AudioProcessor::singlePrecision, 2, 0.0f);
    expectDryPath<double>(juce::AudioProcessor::doublePrecision, 2, 0.0f);
    expectDryPath<float>(juce::AudioProcessor::singlePrecision, 2, -6.0f);
    expectDryPath<double>(juce::AudioProcessor::doublePrecision, 2, -6.0f);
    expectDryPath<float>(juce::AudioProcessor::singlePrecision, 1, -6.0f);
    expectDryPath<double>(juce::AudioProcessor::doublePrecision, 1, 0.0f);
}

TEST(HostedPlugin, HostBypassPassesAudioUntouched)
{
    // Loaded with its default layout and precision, then prepared for 128-sample blocks.
    auto plugin = loadBuiltPlugin(48000.0, 128);
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 128);
    plugin->getBypassParameter()->setValueNotifyingHost(1.0f);
    // Input is pushed to its top value, +6 dB under (dB + 20) / 26, so any processing that slipped
    // past the bypass would change the level.
    hostParameter(*plugin, "input").setValueNotifyingHost(1.0f);
    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                buffer.setSample(ch, i, 0.25f * static_cast<float>(std::cos(0.1 * i + ch)));
        plugin->processBlock(buffer, midi);
        // Block 0 is not compared; from the second block on, the output must equal the input
        // exactly.
        if (block == 0)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), 0.25f * static_cast<float>(std::cos(0.1 * i + ch)));
    }
}
} // namespace
