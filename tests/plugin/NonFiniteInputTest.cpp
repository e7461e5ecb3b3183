#include "ProcessorFixture.h"
#include "preparation/IRCalculation.h"

#include <limits>
#include <map>
#include <string>

namespace
{
// A faulty upstream plug-in sends NaN, infinities or absurd values. Whatever it
// sends, the output must equal what silence in those samples would have given:
// finite at once, and nothing kept in the filters or convolvers.
struct BadInputCase
{
    const char* name;
    double value;
    int burstLength; // samples, from badStart, on both channels when burst > 1
};

constexpr double inf = std::numeric_limits<double>::infinity();
const BadInputCase badInputTable[] = {
    {"one NaN", std::numeric_limits<double>::quiet_NaN(), 1},
    {"one +inf", inf, 1},
    {"one -inf", -inf, 1},
    {"one 1e300", 1e300, 1},
    {"NaN burst", std::numeric_limits<double>::quiet_NaN(), 700},
    {"+inf burst", inf, 700},
    {"-inf burst", -inf, 700},
    {"1e300 burst", 1e300, 700},
    {"-1e300 burst", -1e300, 700},
    {"largest float burst", std::numeric_limits<float>::max(), 700},
};

constexpr int block = 512;
constexpr int badStart = 10000; // inside a block, so a burst crosses a block boundary
constexpr int length = 48000;   // the response (0.54 s) ends well within it after the bad samples

template <typename Sample> juce::AudioBuffer<Sample> render(juce::AudioBuffer<Sample> input)
{
    ProcessorFixture f;
    f.set("chamber", 7); // the shortest chamber: the wet side settles within the run
    f.set("dryWet", 0.5f);
    f.processor->setNonRealtime(true); // deterministic: every block waits for the convolvers
    f.prepare(48000.0, block);
    for (int offset = 0; offset < length; offset += block)
    {
        juce::AudioBuffer<Sample> piece(input.getArrayOfWritePointers(), 2, offset,
                                        std::min(block, length - offset));
        f.process(piece);
    }
    return input;
}

// The input with the case's samples set to a value.
template <typename Sample> juce::AudioBuffer<Sample> signalWith(const BadInputCase& c, double value)
{
    auto signal = makeSignal<Sample>(2, length, 11);
    for (int ch = 0; ch < (c.burstLength > 1 ? 2 : 1); ++ch)
        for (int i = badStart; i < badStart + c.burstLength; ++i)
            signal.setSample(ch, i, static_cast<Sample>(value));
    return signal;
}

template <typename Sample> void checkRecovers(const BadInputCase& c)
{
    // What silence in those samples gives, rendered once per shape of case.
    static std::map<int, juce::AudioBuffer<Sample>> silenceRenders;
    if (silenceRenders.count(c.burstLength) == 0)
        silenceRenders[c.burstLength] = render(signalWith<Sample>(c, 0.0));
    const auto& expected = silenceRenders[c.burstLength];
    const auto actual = render(signalWith<Sample>(c, c.value));
    double peak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double y = actual.getSample(ch, i);
            ASSERT_TRUE(std::isfinite(y)) << "channel " << ch << " sample " << i;
            ASSERT_EQ(y, static_cast<double>(expected.getSample(ch, i)))
                << "differs from silence in the bad samples at channel " << ch << " sample " << i;
            peak = std::max(peak, std::abs(y));
        }
    EXPECT_GT(peak, 0.05) << "the run must carry signal";
    EXPECT_LT(peak, 2.0) << "the output stays in the range of the signal";
}

TEST(NonFiniteInput, IsSilenceOnBothPathsInBothPrecisions)
{
    for (const auto& c : badInputTable)
    {
        {
            SCOPED_TRACE(std::string(c.name) + ", double precision");
            checkRecovers<double>(c);
        }
        {
            SCOPED_TRACE(std::string(c.name) + ", single precision");
            checkRecovers<float>(c);
        }
    }
}
} // namespace
