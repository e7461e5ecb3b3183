/*
 * Checks the processor's saved state: getStateInformation writes one PLUGINSETTINGS element with
 * seven normalised attributes inside JUCE's binary XML wrapping, and setStateInformation restores
 * it. decode and encode use JUCE's own conversion, while framed builds the wrapping by hand so
 * that the claimed length can lie. normalisedValues snapshots every parameter in index order so
 * whole states compare at once. Each restore case starts from a fresh fixture with some parameters
 * moved off their defaults, so a block that changes nothing can be told apart from one that
 * resets.
 */
#include "ProcessorFixture.h"

#include <optional>
#include <string>

namespace
{
// Yields null when the bytes are not JUCE's binary-wrapped XML, which the default-block test
// asserts against.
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

// Values come in parameter index order, so an entry can be addressed through getParameterIndex and
// two states compare with one equality.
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
    // The block starts non-empty; had the state been appended after these bytes, decoding from the
    // start would fail.
    block.append("stale", 5);
    f.processor->getStateInformation(block);

    const auto xml = decode(block);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PLUGINSETTINGS");

    // Defaults as fractions of each range: (1.0 - 0.1) / 1.9 is a stretch of 1.0 on the 0.1 to 2.0
    // range that the clamping cases below confirm, and 20 / 26 puts input 20 units above its
    // lowest value on a range 26 wide.
    const std::pair<const char*, double> expected[] = {{"chamber", 0.0},       {"stretch", (1.0 - 0.1) / 1.9},
                                                       {"predelay", 0.0},      {"dryWet", 0.5},
                                                       {"input", 20.0 / 26.0}, {"bypass", 0.0},
                                                       {"preEQ", 0.0}};
    // Exactly seven attributes, and the loop checks their names in this order, not only their
    // values.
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
    // Every parameter at an extreme or odd value, then all but bypass at middle values, then only
    // three changed with the rest left at defaults.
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

        // The source is never prepared but the target is, so state saved before preparation must
        // load into a prepared processor.
        ProcessorFixture restored;
        restored.prepare();
        restored.processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        // Exact float equality: the saved doubles must convert back to the very same normalised
        // values.
        EXPECT_EQ(normalisedValues(*restored.processor), normalisedValues(*source.processor)) << "case " << c;
    }
}

TEST(State, BadBlocksChangeNothingAndMissingAttributesKeepTheirValues)
{
    // A known attribute under a foreign tag must still be ignored.
    juce::XmlElement foreign("SOMETHINGELSE");
    foreign.setAttribute("dryWet", 1.0);

    // Only dryWet should change: the unknown attribute is skipped and absent ones keep their
    // current values rather than returning to defaults.
    juce::XmlElement partial("PLUGINSETTINGS");
    partial.setAttribute("dryWet", 0.9);
    partial.setAttribute("unknownThing", 0.2);

    // Out-of-range numbers clamp to the ends of the range, so input lands on its top of 6 and
    // stretch on its bottom of 0.1; the text leaves predelay at the 0.5 set below.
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
    // The same kind of element as bare text, its 28 bytes without a terminator or the binary
    // wrapping, must be rejected.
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
        // Moved off their defaults so that a block which resets everything would show up as a
        // difference.
        f.set("preEQ", 2);
        f.set("predelay", 0.5f);
        auto expected = normalisedValues(*f.processor);
        // Each expected change is converted with the parameter's own range and placed at its index
        // in the snapshot.
        for (const auto& [id, plain] : c.changed)
            expected[static_cast<size_t>(f.parameter(id).getParameterIndex())] =
                f.parameter(id).convertTo0to1(plain);

        f.processor->setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        EXPECT_EQ(normalisedValues(*f.processor), expected) << c.name;
    }

    ProcessorFixture f;
    // A null pointer with a size, and a valid block with a negative size, must both be ignored:
    // dryWet, index 3, keeps its 0.5 default instead of the saved 0.8.
    f.processor->setStateInformation(nullptr, 100);
    f.processor->setStateInformation(good.getData(), -1);
    EXPECT_FLOAT_EQ(f.processor->getParameters()[3]->getValue(), 0.5f);
}

// JUCE's binary framing around any text: magic, claimed length, the text and a NUL.
juce::MemoryBlock framed(const std::string& text, std::optional<juce::uint32> claimedLength = {})
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    // Without claimedLength the true text size is written; the length never counts the trailing
    // NUL, so a claim of size + 2 reaches one byte past the block.
    out.writeInt(static_cast<int>(claimedLength.value_or(static_cast<juce::uint32>(text.size()))));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

std::string repeated(const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// Blocks a damaged project file or a hostile host could send. Each either
// restores what its one flat element says or changes nothing; none is read
// past its bytes (the AddressSanitizer build checks) or reaches the recursive
// parser nested (deep nesting overflows the stack there).
TEST(State, HostileBlocksRestoreTheirFlatElementOrNothing)
{
    // Attributes hold normalised values, so preEQ="1" is the top of its range and reads back as
    // plain 5, while dryWet's 0 to 1 range keeps 0.9.
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLUGINSETTINGS dryWet=\"0.9\" preEQ=\"1\"/>";
    const std::vector<std::pair<const char*, float>> goodValues = {{"dryWet", 0.9f}, {"preEQ", 5.0f}};

    // After a valid framed element come zero bytes, a size field claiming far more than follows,
    // and a name; the element alone must still restore.
    juce::MemoryBlock withTrailer = framed(good);
    withTrailer.append("\0\0\0\0\0\0\0\0", 8);
    const juce::uint64 lyingTrailerSize = 0xffffffffffull;
    withTrailer.append(&lyingTrailerSize, 8);
    withTrailer.append("JUCEPrivateData", 15);

    // Thirty thousand nested elements under the root must leave every parameter as it was.
    const std::string deep = "<PLUGINSETTINGS dryWet=\"0.9\">" + repeated("<a>", 30000) +
                             repeated("</a>", 30000) + "</PLUGINSETTINGS>";
    // The embedded NUL survives into the text below by taking sizeof minus one, which drops only
    // the final terminator.
    const char withNul[] = "<PLUGINSETTINGS dryWet=\"0.9\"\0 preEQ=\"1\"/>";
    const std::string invalidUtf8 = "<PLUGINSETTINGS dryWet=\"0.9\" x=\"\xff\xfe\xc0\"/>";

    struct BlockCase
    {
        const char* name;
        juce::MemoryBlock block;
        std::vector<std::pair<const char*, float>> changed; // plain values expected afterwards
    };
    // Length claims past the block's end still restore, while one short of the element or zero
    // restore nothing. Among odd values, -0 sets predelay to 0 and 1e308 clamps stretch to 2,
    // while nan, inf and empty leave their parameters alone.
    const BlockCase cases[] = {
        {"the plain element", framed(good), goodValues},
        {"length claims 4 GB", framed(good, 0xffffffffu), goodValues},
        {"length claims one byte past the block", framed(good, static_cast<juce::uint32>(good.size() + 2)),
         goodValues},
        {"length cuts the element short", framed(good, static_cast<juce::uint32>(good.size() - 10)), {}},
        {"length zero", framed(good, 0), {}},
        {"followed by a trailer with a lying size", withTrailer, goodValues},
        {"30 000 levels of nesting", framed(deep), {}},
        {"a child element", framed("<PLUGINSETTINGS dryWet=\"0.9\"><x/></PLUGINSETTINGS>"), {}},
        {"text content", framed("<PLUGINSETTINGS dryWet=\"0.9\">hello</PLUGINSETTINGS>"), {}},
        {"a comment", framed("<!-- c --><PLUGINSETTINGS dryWet=\"0.9\"/>"), {}},
        {"a DOCTYPE with entities",
         framed("<!DOCTYPE l [<!ENTITY a \"aaaa\">]><PLUGINSETTINGS dryWet=\"0.9\" x=\"&a;\"/>"),
         {}},
        {"larger than any saved block",
         framed("<PLUGINSETTINGS dryWet=\"0.9\" x=\"" + std::string(70000, '7') + "\"/>"),
         {}},
        {"not UTF-8", framed(invalidUtf8), {}},
        {"NUL inside the element", framed(std::string(withNul, sizeof(withNul) - 1)), {}},
        {"odd values: nan, inf, empty, -0, 1e308 and a long number",
         framed("<PLUGINSETTINGS dryWet=\"nan\" input=\"inf\" chamber=\"\" predelay=\"-0\" stretch=\"1e308\" "
                "preEQ=\"0." +
                std::string(5000, '4') + "\"/>"),
         {{"predelay", 0.0f}, {"stretch", 2.0f}, {"preEQ", 2.0f}}},
        {"a duplicated attribute", framed("<PLUGINSETTINGS dryWet=\"0.9\" dryWet=\"0.2\"/>"), {}},
    };

    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.prepare();
        f.set("predelay", 0.5f);
        auto expected = normalisedValues(*f.processor);
        for (const auto& [id, plain] : c.changed)
            expected[static_cast<size_t>(f.parameter(id).getParameterIndex())] =
                f.parameter(id).convertTo0to1(plain);

        f.processor->setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        const auto actual = normalisedValues(*f.processor);
        // actual[3] is dryWet, and 0.5 is its unchanged default, accepted too in case the whole
        // block is ignored.
        if (std::string(c.name) == "a duplicated attribute")
        {
            // Either value is a fair reading; what matters is one of them, in range.
            const float dryWet = f.parameter("dryWet").convertFrom0to1(actual[3]);
            EXPECT_TRUE(std::abs(dryWet - 0.9f) < 1e-6f || std::abs(dryWet - 0.2f) < 1e-6f ||
                        std::abs(dryWet - 0.5f) < 1e-6f)
                << c.name << ": " << dryWet;
            continue;
        }
        EXPECT_EQ(actual, expected) << c.name;
    }
}
} // namespace
