/*
 * Tests state handling of the LV2 build. An instance is configured with a known set of plain
 * values, and the normalised values in its stored PLUGINSETTINGS block are checked. That state
 * must then survive lilv's session text, cross in both directions to the VST3 through JUCE's
 * IComponent wrapper, and stay unchanged when offered malformed blocks. Settings are always read
 * back from what the plug-in stores through its state interface, not from the host's own records.
 */
#include "e2e/BundleFixture.h"
#include "lv2/Lv2Fixture.h"

#include <lv2/atom/atom.h>

using namespace corvalune::lv2test;

namespace
{
// Plain values set through the host and the normalised values the state holds.
struct Setting
{
    const char* id;
    float plain;
    double normalised;
};
// Each normalised value is (plain - min) / (max - min) over the ranges the description test
// checks. For example, stretch (0.575 - 0.1) / 1.9 = 0.25, input (-7 + 20) / 26 = 0.5, and preEQ 3
// / 5 = 0.6.
const Setting settings[] = {
    {"chamber", 6.0f, 6.0 / 9.0}, {"stretch", 0.575f, 0.25}, {"predelay", 0.4f, 0.4},
    {"dryWet", 0.8f, 0.8},        {"input", -7.0f, 0.5},     {"preEQ", 3.0f, 0.6},
};

std::unique_ptr<Lv2Instance> configuredInstance()
{
    auto instance = std::make_unique<Lv2Instance>(48000.0, 256);
    EXPECT_TRUE(instance->valid());
    if (!instance->valid())
        return instance;
    for (const auto& s : settings)
        instance->setParameter(s.id, s.plain);
    // One block is enough to deliver all queued patch:Set messages to the processor.
    runSilence(*instance, 1);
    return instance;
}

void expectConfigured(const std::map<std::string, double>& values)
{
    for (const auto& s : settings)
    {
        // A fatal assertion here leaves only this helper, so the calling test carries on.
        ASSERT_EQ(values.count(s.id), 1u) << s.id;
        EXPECT_NEAR(values.at(s.id), s.normalised, 1e-6) << s.id;
    }
}

// What a VST3 host hands the plug-in: its component state inside JUCE's host wrapper.
juce::MemoryBlock vst3HostState(const juce::MemoryBlock& componentState)
{
    // Reproduces the framing a VST3 host receives: the component block as base64 text inside an
    // IComponent child, wrapped in JUCE's binary XML.
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(state, wrapped);
    return wrapped;
}

// The inverse of vst3HostState. It returns an empty block if the host state does not parse or has
// no IComponent child.
juce::MemoryBlock vst3ComponentState(juce::AudioProcessor& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}
} // namespace

// A session saved by the host (lilv's Turtle text) reopens into a fresh instance with every setting.
TEST(Lv2State, ASavedSessionRestoresIntoAFreshInstance)
{
    auto source = configuredInstance();
    ASSERT_TRUE(source->valid());
    expectConfigured(settingsOf(*source));

    const auto text = source->saveStateText();
    // The session text must name the plug-in's state property, or lilv saved nothing from the
    // state interface.
    ASSERT_NE(text.find(stateKey), std::string::npos) << text;

    Lv2Instance fresh(48000.0, 256);
    ASSERT_TRUE(fresh.valid());
    ASSERT_TRUE(fresh.restoreStateText(text));
    expectConfigured(settingsOf(fresh));
}

// The LV2 stores the VST3's own "PLUGINSETTINGS" block, so either format restores the other's state.
TEST(Lv2State, StateCrossesBetweenTheLv2AndTheVst3)
{
    auto lv2 = configuredInstance();
    ASSERT_TRUE(lv2->valid());
    const auto lv2Block = decodeStateText(storedStateText(*lv2));

    auto vst3 = loadBuiltPlugin();
    ASSERT_NE(vst3, nullptr);
    const auto wrapped = vst3HostState(lv2Block);
    vst3->setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
    for (const auto& s : settings)
        EXPECT_NEAR(hostParameter(*vst3, s.id).getValue(), s.normalised, 1e-6) << s.id;
    // Chamber 6 is the seventh entry of the chamber list.
    EXPECT_EQ(hostParameter(*vst3, "chamber").getCurrentValueAsText(), "Reflective Room");

    // And back: a state the VST3 saved, with the dry/wet changed there, into a fresh LV2.
    hostParameter(*vst3, "dryWet").setValueNotifyingHost(0.3f);
    const auto component = vst3ComponentState(*vst3);
    ASSERT_GT(component.getSize(), 0u);
    const auto text = component.toBase64Encoding();
    Lv2Instance fresh(48000.0, 256);
    ASSERT_TRUE(fresh.valid());
    // One byte is added for the terminator, matching storedStateText, which strips it when
    // reading.
    EXPECT_EQ(
        fresh.restoreProperty(stateKey, LV2_ATOM__String, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1),
        LV2_STATE_SUCCESS);
    auto values = settingsOf(fresh);
    EXPECT_NEAR(values["dryWet"], 0.3, 1e-6);
    // Only dryWet was changed in the VST3. Putting back its LV2 value lets the remaining settings
    // be checked against the original table.
    values["dryWet"] = 0.8;
    expectConfigured(values);
}

// A state block that is not a whole, well-formed "PLUGINSETTINGS" block leaves every setting as it was.
TEST(Lv2State, BadStateBlocksChangeNothing)
{
    auto instance = configuredInstance();
    ASSERT_TRUE(instance->valid());
    // The baseline is the stored text itself; each case must leave it byte for byte the same.
    const auto before = storedStateText(*instance);

    juce::MemoryBlock otherXml;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SOMETHINGELSE"), otherXml);
    juce::MemoryBlock truncated = decodeStateText(before);
    // Halving the size cuts off both the end of the XML and JUCE's binary framing trailer.
    truncated.setSize(truncated.getSize() / 2);
    const juce::String randomBytes = []
    {
        juce::MemoryBlock noise(300);
        juce::Random(4).fillBitsRandomly(noise.getData(), noise.getSize());
        return noise.toBase64Encoding();
    }();

    struct Case
    {
        const char* what;
        std::string type;
        std::string value;
    };
    const Case cases[] = {
        {"empty text", LV2_ATOM__String, ""},
        {"not base64", LV2_ATOM__String, "this is not a state"},
        {"random bytes", LV2_ATOM__String, randomBytes.toStdString()},
        {"another element", LV2_ATOM__String, otherXml.toBase64Encoding().toStdString()},
        {"half a block", LV2_ATOM__String, truncated.toBase64Encoding().toStdString()},
        {"wrong atom type", LV2_ATOM__Int, "1234"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The returned status is not checked, because only the unchanged state matters. Running a
        // block gives any accepted change the chance to reach the processor before the state is
        // read.
        instance->restoreProperty(stateKey, c.type, c.value.c_str(), c.value.size() + 1);
        runSilence(*instance, 1);
        EXPECT_EQ(storedStateText(*instance), before);
    }
    // A key the plug-in does not know is answered with ERR_NO_PROPERTY, and the state still does
    // not change.
    EXPECT_EQ(instance->restoreProperty(stateKey + "-unknown", LV2_ATOM__String, "x", 2),
              LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ(storedStateText(*instance), before);
}
