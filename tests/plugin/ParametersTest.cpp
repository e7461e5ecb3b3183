/*
 * Checks the processor's host-facing surface: the seven parameters' IDs, names, ranges, defaults,
 * step counts, types and order, exact name lookup, fixed capability answers, accepted bus layouts,
 * one change broadcast per parameter change, and the convolver block sizes chosen in
 * prepareToPlay. Each test builds its own ProcessorFixture; the parameter table is shared by the
 * creation and broadcast tests.
 */
#include "ProcessorFixture.h"

namespace
{
struct ParameterCase
{
    int index;
    const char* id;
    float minimum, maximum, defaultValue;
    int numSteps;
};

// 0x7fffffff is the step count JUCE reports for a continuous parameter; the discrete ones have one
// step per value, e.g. 10 chamber choices and preEQ values 0 to 5.
const ParameterCase parameterTable[] = {
    {0, "chamber", 0.0f, 9.0f, 0.0f, 10},
    {1, "stretch", 0.1f, 2.0f, 1.0f, 0x7fffffff},
    {2, "predelay", 0.0f, 1.0f, 0.0f, 0x7fffffff},
    {3, "dryWet", 0.0f, 1.0f, 0.5f, 0x7fffffff},
    {4, "input", -20.0f, 6.0f, 0.0f, 0x7fffffff},
    {5, "bypass", 0.0f, 1.0f, 0.0f, 2},
    {6, "preEQ", 0.0f, 5.0f, 0.0f, 6},
};

TEST(Parameters, AreCreatedWithTheirIdsRangesDefaultsAndOrder)
{
    ProcessorFixture f;
    const auto& parameters = f.processor->getParameters();
    // An exact count, so any added or removed parameter fails here rather than shifting the
    // indices below.
    ASSERT_EQ(parameters.size(), 7);

    for (const auto& c : parameterTable)
    {
        SCOPED_TRACE(c.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[c.index]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), c.id);
        EXPECT_EQ(p->getName(100), c.id);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FLOAT_EQ(p->getNormalisableRange().start, c.minimum);
        EXPECT_FLOAT_EQ(p->getNormalisableRange().end, c.maximum);
        EXPECT_FLOAT_EQ(p->getNormalisableRange().skew, 1.0f);
        // A fresh processor's current value, mapped back from 0–1, must be the default.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValue()), c.defaultValue);
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), c.defaultValue);
        EXPECT_EQ(p->getNumSteps(), c.numSteps);
    }

    EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(parameters[0]), nullptr);
    EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(parameters[5]), nullptr);
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(parameters[6]), nullptr);
    EXPECT_EQ(f.processor->getBypassParameter(), parameters[5]);

    auto* chamber = dynamic_cast<juce::AudioParameterChoice*>(parameters[0]);
    EXPECT_EQ(chamber->choices, ParameterIds::chamberNames());
    EXPECT_EQ(chamber->choices[0], "Beautiful Smooth Chamber");
    EXPECT_EQ(chamber->choices[9], "Digital Buddha");
}

TEST(Parameters, LookupByNameIsExact)
{
    ProcessorFixture f;
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(f.processor->getParameter(juce::String("preEQ"))),
              nullptr);
    EXPECT_TRUE(f.parameter("preEQ").isDiscrete()) << "hosts must see six steps, not a continuum";
    // Case changes, a trailing space, the empty string and another parameter's capitalised ID must
    // all miss.
    for (const char* wrong : {"PreEQ", "preeq", "preEQ ", "", "Bypass"})
        EXPECT_EQ(f.processor->getParameter(juce::String(wrong)), nullptr) << "'" << wrong << "'";
}

TEST(Processor, AnswersTheHostsCapabilityQuestions)
{
    ProcessorFixture f;
    auto& p = *f.processor;
    EXPECT_EQ(p.getName(), "Corvalune");
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.hasEditor());
    EXPECT_TRUE(p.supportsDoublePrecisionProcessing());
    EXPECT_EQ(p.getNumPrograms(), 1);
    // With a single program, selecting another or renaming it is ignored, as the next two checks
    // expect.
    p.setCurrentProgram(3);
    p.changeProgramName(0, "renamed");
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
}

TEST(Processor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    const LayoutCase cases[] = {
        {"mono/mono", Set::mono(), Set::mono(), true},
        {"stereo/stereo", Set::stereo(), Set::stereo(), true},
        {"stereo/mono", Set::stereo(), Set::mono(), false},
        {"mono/stereo", Set::mono(), Set::stereo(), false},
        {"5.1/5.1", Set::create5point1(), Set::create5point1(), false},
        {"no output", Set::stereo(), Set::disabled(), false},
        {"no buses", Set::disabled(), Set::disabled(), false},
    };
    ProcessorFixture f;
    for (const auto& c : cases)
    {
        // One input and one output bus per layout; disabled buses count as unsupported.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(f.processor->checkBusesLayoutSupported(layout), c.accepted) << c.name;
    }
}

// Every parameter change reaches the editor as a change broadcast.
struct BroadcastCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
};

TEST(Parameters, EveryChangeIsBroadcast)
{
    ProcessorFixture f;
    BroadcastCounter counter;
    f.processor->addChangeListener(&counter);
    for (const auto& c : parameterTable)
    {
        counter.count = 0;
        auto* p = f.processor->getParameters()[c.index];
        // Flips to the far end of the normalised range so the value changes whatever it was:
        // dryWet at 0.5 goes to 1, and input's default of 0 dB (about 0.77 normalised) goes to 0.
        p->setValueNotifyingHost(p->getValue() > 0.5f ? 0.0f : 1.0f);
        // Change broadcasts arrive through the message thread, so the loop is run for 20 ms before
        // exactly one is counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(counter.count, 1) << c.id;
    }
    f.processor->removeChangeListener(&counter);
}

TEST(Processor, BlockSizesAreThePowersOfTwoTheConvolversNeed)
{
    struct SizeCase
    {
        int maximumBlock;
        std::uint64_t head, tail;
    };
    // Head is the maximum block rounded up to a power of two, at least 1 (0 gives 1); tail is
    // twice the head but never below 8192, e.g. 5000 → 8192 and 16384, 512 → 512 and 8192.
    const SizeCase cases[] = {{512, 512, 8192},    {5000, 8192, 16384},  {8192, 8192, 16384},
                              {1, 1, 8192},        {0, 1, 8192},         {3, 4, 8192},
                              {4097, 8192, 16384}, {16384, 16384, 32768}};
    for (const auto& c : cases)
    {
        // A fresh fixture per case, so sizes from an earlier prepare cannot carry over.
        ProcessorFixture f;
        f.processor->prepareToPlay(44100.0, c.maximumBlock);
        EXPECT_EQ(f.processor->getFalterHeadBlockSize(), c.head) << c.maximumBlock;
        EXPECT_EQ(f.processor->getFalterTailBlockSize(), c.tail) << c.maximumBlock;
    }
}
} // namespace
