#include "ProcessorFixture.h"

namespace
{
std::unique_ptr<juce::XmlElement> decode(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

juce::MemoryBlock encode(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

std::vector<float> normalisedValues(const VodovuzIredivAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back(p->getValue());
    return values;
}

TEST(State, DefaultBlockHoldsTheSevenNormalisedDefaultsInOrder)
{
    ProcessorFixture f;
    juce::MemoryBlock block;
    block.append("stale", 5);
    f.processor->getStateInformation(block);

    const auto xml = decode(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PLUGINSETTINGS");

    const std::pair<const char*, double> expected[] = {{"chamber", 0.0},       {"stretch", (1.0 - 0.1) / 1.9},
                                                       {"predelay", 0.0},      {"dryWet", 0.5},
                                                       {"input", 20.0 / 26.0}, {"bypass", 0.0},
                                                       {"preEQ", 0.0}};
    ASSERT_EQ(xml->getNumAttributes(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(xml->getAttributeName(i), expected[i].first);
        // Values are the parameters' floats widened to double.
        EXPECT_NEAR(xml->getDoubleAttribute(expected[i].first), expected[i].second, 1e-7)
            << expected[i].first;
    }
}

TEST(State, RoundTripRestoresEveryParameter)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    const std::vector<std::vector<Setting>> cases = {
        {{"chamber", 9},
         {"stretch", 0.1f},
         {"predelay", 1.0f},
         {"dryWet", 1.0f},
         {"input", -20},
         {"bypass", 1},
         {"preEQ", 5}},
        {{"chamber", 4},
         {"stretch", 1.37f},
         {"predelay", 0.25f},
         {"dryWet", 0.3f},
         {"input", 6},
         {"preEQ", 2}},
        {{"chamber", 7}, {"dryWet", 0.975f}, {"input", -3.5f}},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        ProcessorFixture source;
        for (const auto& s : cases[c])
            source.set(s.id, s.value);
        juce::MemoryBlock block;
        source.processor->getStateInformation(block);

        ProcessorFixture restored;
        restored.prepare();
        restored.processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(normalisedValues(*restored.processor), normalisedValues(*source.processor)) << "case " << c;
    }
}

TEST(State, BadBlocksChangeNothingAndMissingAttributesKeepTheirValues)
{
    juce::XmlElement foreign("SOMETHINGELSE");
    foreign.setAttribute("dryWet", 1.0);

    juce::XmlElement partial("PLUGINSETTINGS");
    partial.setAttribute("dryWet", 0.9);
    partial.setAttribute("unknownThing", 0.2);

    juce::XmlElement outOfRange("PLUGINSETTINGS");
    outOfRange.setAttribute("input", 7.5);
    outOfRange.setAttribute("stretch", -3.0);
    outOfRange.setAttribute("predelay", "not a number");

    juce::MemoryBlock good;
    {
        ProcessorFixture other;
        other.set("dryWet", 0.8f);
        other.set("chamber", 3);
        other.processor->getStateInformation(good);
    }
    const juce::MemoryBlock truncated(good.getData(), good.getSize() / 2);
    const juce::MemoryBlock garbage("\x01\x02\x03garbage-bytes-here", 20);
    juce::MemoryBlock plainText;
    plainText.append("<PLUGINSETTINGS dryWet=\"1\"/>", 28);

    struct BlockCase
    {
        const char* name;
        juce::MemoryBlock block;
        std::vector<std::pair<const char*, float>> changed; // plain values expected afterwards
    };
    const BlockCase cases[] = {
        {"empty", {}, {}},
        {"garbage", garbage, {}},
        {"truncated", truncated, {}},
        {"plain xml without the binary wrapping", plainText, {}},
        {"foreign tag", encode(foreign), {}},
        {"partial with unknown attribute", encode(partial), {{"dryWet", 0.9f}}},
        {"out of range is clamped, a non-number is ignored",
         encode(outOfRange),
         {{"input", 6.0f}, {"stretch", 0.1f}}},
    };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.prepare();
        f.set("preEQ", 2);
        f.set("predelay", 0.5f);
        auto expected = normalisedValues(*f.processor);
        for (const auto& [id, plain] : c.changed)
            expected[static_cast<size_t>(f.parameter(id).getParameterIndex())] =
                f.parameter(id).convertTo0to1(plain);

        f.processor->setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        EXPECT_EQ(normalisedValues(*f.processor), expected) << c.name;
    }

    ProcessorFixture f;
    f.processor->setStateInformation(nullptr, 100);
    f.processor->setStateInformation(good.getData(), -1);
    EXPECT_FLOAT_EQ(f.processor->getParameters()[3]->getValue(), 0.5f);
}
} // namespace
