#include "engine/Convolver.h"

#include "ConvolutionTestSupport.h"
#include "TestFalters.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
using namespace enginetest;
using fftfalter::DoubleFFTFalter;

const double eps = std::numeric_limits<double>::epsilon();

template <typename Convolver>
Signal convolveInCalls(Convolver& c, const Signal& x, const std::vector<size_t>& sizes)
{
    return runInCalls([&](const double* in, double* out, size_t n) { c.process(in, out, n); }, x, sizes);
}

// A response that brings up a given set of pieces for the first piece's block N1 and the last
// piece's block T.
struct Configuration
{
    std::string name;
    std::function<Signal(size_t firstPiece, size_t tail)> response;
    bool startsSteps;
};

std::vector<Configuration> configurations()
{
    return {
        {"head only (L = 2 N1)", [](size_t n1, size_t) { return decayingResponse(2 * n1, 1); }, false},
        {"one sample past the head", [](size_t n1, size_t) { return decayingResponse(2 * n1 + 1, 2); }, true},
        {"full, one sample in the last piece (L = 2T + 1)",
         [](size_t, size_t t) { return decayingResponse(2 * t + 1, 3); }, true},
        {"full (L = 4T + T/3)", [](size_t, size_t t) { return decayingResponse(4 * t + t / 3, 4); }, true},
        {"near-silent stretch inside the response",
         [](size_t, size_t t)
         {
             Signal h = decayingResponse(2 * t + t / 2, 5);
             // Below the trimming threshold, but not at the end: it belongs to the response.
             for (size_t i = t / 2; i < 2 * t; ++i)
                 h[i] = 5e-7;
             return h;
         },
         true},
    };
}

// The response as the convolver sees it: without its trailing near-silent samples.
Signal effectiveResponse(Signal h)
{
    h.resize(fftfalter::trimmedLength(h.data(), h.size()));
    return h;
}

// Head sizes, each with the pieces' blocks: growth by 2, 4, 8 and 16, a first piece as long as the
// head block, the processor's sizes where a run stays short, and short tails for the one- and
// three-sample heads, whose head part would otherwise have thousands of partitions per sample.
struct Sizes
{
    size_t head;
    std::vector<size_t> pieces;
};
const Sizes sizeTable[] = {
    {1, {64}},         {1, {2, 4, 8, 16, 32}}, {3, {4, 64, 256}}, {64, {1024, 4096, 8192}},
    {64, {512, 4096}}, {512, {512, 8192}},     {8192, {16384}}};

std::vector<Split> splitsFor(size_t head, size_t tail)
{
    const size_t block = fftfalter::nextPowerOfTwo(head);
    std::vector<Split> splits;
    if (block <= 512)
        splits.push_back(fixedCalls("1 sample", 1));
    else
        splits.push_back(singleSamplesAtEdges(block, 48, 4099));
    splits.push_back(fixedCalls("H", block));
    splits.push_back(fixedCalls("3H + 7", 3 * block + 7));
    splits.push_back(fixedCalls("T + 123", tail + 123));
    splits.push_back(randomCalls(2 * block + 3, unsigned(head)));
    return splits;
}

// Exactness of Falter against the long double direct convolution over configurations, given
// pieces, the pieces it plans itself (with the sizes given in either order) and ways of splitting
// the input. Bound held: max |error| <= 8 eps times max|x| * sum|h|; measured about 1 eps.
TEST(TwoStageConvolver, MatchesDirectConvolutionAcrossConfigurationsSizesOrdersAndSplits)
{
    for (const auto& sizes : sizeTable)
        for (const auto& configuration : configurations())
        {
            const size_t tail = sizes.pieces.back();
            const Signal h = configuration.response(sizes.pieces.front(), tail);
            const Signal x = randomSignal(h.size() + 2 * tail + sizes.head + 17, unsigned(h.size()));
            const Reference reference(x, effectiveResponse(h), tail);
            std::string pieces;
            for (size_t block : sizes.pieces)
                pieces += " " + std::to_string(block);
            for (const auto& split : splitsFor(sizes.head, tail))
            {
                const std::string where = configuration.name + ", H " + std::to_string(sizes.head) +
                                          ", pieces" + pieces + ", " + split.name;
                const auto calls = split.sizes(x.size());

                CountingFalter given;
                ASSERT_TRUE(given.initWithPieceBlocks(fftfalter::nextPowerOfTwo(sizes.head), sizes.pieces,
                                                      h.data(), h.size()))
                    << where;
                const auto [error, at] = reference.worstRelativeError(convolveInCalls(given, x, calls));
                EXPECT_LE(error, 8 * eps) << where << ": worst at sample " << at;
                EXPECT_EQ(given.stepsBegun > 0, configuration.startsSteps) << where;

                Falter planned;
                ASSERT_TRUE(planned.init(tail, sizes.head, h.data(), h.size(), 48000.0)) << where;
                const auto [plannedError, plannedAt] =
                    reference.worstRelativeError(convolveInCalls(planned, x, calls));
                EXPECT_LE(plannedError, 8 * eps)
                    << where << ", planned, sizes given tail first: worst at sample " << plannedAt;
            }
        }
}

TEST(TwoStageConvolver, RefusesPiecesThatAreNotGrowingPowersOfTwo)
{
    const Signal h = decayingResponse(5000, 6);
    const struct
    {
        std::string name;
        size_t head;
        std::vector<size_t> pieces;
    } cases[] = {
        {"no pieces", 64, {}},
        {"head not a power of two", 48, {256}},
        {"piece not a power of two", 64, {384}},
        {"shrinking", 64, {1024, 512}},
        {"repeated", 64, {512, 512}},
        {"first below the head", 256, {128}},
    };
    for (const auto& c : cases)
    {
        Falter falter;
        EXPECT_FALSE(falter.initWithPieceBlocks(c.head, c.pieces, h.data(), h.size())) << c.name;
        Signal y(300, 1.0);
        falter.process(randomSignal(300, 7).data(), y.data(), y.size());
        EXPECT_EQ(y, Signal(300, 0.0)) << c.name << ": a refused convolver stays silent";
    }
}

TEST(TwoStageConvolver, SynchronousBaseAndInPlaceGiveTheSameSamples)
{
    const size_t head = 64, tail = 1024;
    const Signal h = decayingResponse(5 * tail + 3, 9);
    const Signal x = randomSignal(9 * tail, 10);
    const auto calls = randomCalls(200, 4).sizes(x.size());

    Falter threaded;
    threaded.init(head, tail, h.data(), h.size(), 48000.0);
    const Signal expected = convolveInCalls(threaded, x, calls);

    DoubleFFTFalter synchronous;
    synchronous.init(head, tail, h.data(), h.size(), 48000.0);
    EXPECT_EQ(convolveInCalls(synchronous, x, calls), expected) << "DoubleFFTFalter runs the step at once";

    Falter inPlace;
    inPlace.init(head, tail, h.data(), h.size(), 48000.0);
    Signal buffer = x;
    size_t done = 0;
    for (size_t n : calls)
    {
        inPlace.process(buffer.data() + done, buffer.data() + done, n);
        done += n;
    }
    EXPECT_EQ(buffer, expected) << "in and out the same array";
}

TEST(TwoStageConvolver, KnownDelaysAndSilence)
{
    const size_t head = 64, tail = 512;
    const Signal x = randomSignal(6 * tail, 12);
    struct Case
    {
        std::string name;
        size_t headSize, tailSize;
        size_t delay; // the only tap, gain 1; SIZE_MAX: silent output
        bool initResult;
    };
    const size_t silent = std::numeric_limits<size_t>::max();
    const Case cases[] = {
        {"tap at 2T + 5", head, tail, 2 * tail + 5, true}, {"tap at T + 5", head, tail, tail + 5, true},
        {"tap at T - 1", head, tail, tail - 1, true},      {"tap at 2T", head, tail, 2 * tail, true},
        {"head size 0", 0, tail, silent, false},           {"tail size 0", head, 0, silent, false},
    };
    for (const auto& c : cases)
    {
        Signal h(c.delay == silent ? 10 : c.delay + 1, 0.0);
        h.back() = 1.0;
        Falter falter;
        EXPECT_EQ(falter.init(c.headSize, c.tailSize, h.data(), h.size(), 48000.0), c.initResult) << c.name;
        const Signal y = convolveInCalls(falter, x, randomCalls(100, 1).sizes(x.size()));
        for (size_t t = 0; t < x.size(); ++t)
        {
            const double expected = (c.delay != silent && t >= c.delay) ? x[t - c.delay] : 0.0;
            ASSERT_NEAR(y[t], expected, 1e-13) << c.name << ", sample " << t;
        }
    }

    for (const Signal& h : {Signal{}, Signal(3 * tail, 1e-7)})
    {
        CountingFalter falter;
        EXPECT_TRUE(falter.init(head, tail, h.data(), h.size(), 48000.0));
        Signal y(x.size(), 1.0);
        falter.process(x.data(), y.data(), x.size());
        for (double v : y)
            ASSERT_EQ(v, 0.0) << "silent response of length " << h.size();
        EXPECT_EQ(falter.stepsBegun, 0) << "silent response of length " << h.size();
    }
}

TEST(TwoStageConvolver, HeadOnlyEqualsOneFFTFalter)
{
    const Signal h = decayingResponse(1000, 3);
    const Signal x = randomSignal(5000, 4);
    fftfalter::FFTFalter single;
    single.init(128, h.data(), h.size(), 48000.0);
    const Signal expected = convolveInCalls(single, x, {x.size()});
    Falter falter;
    falter.init(128, 1024, h.data(), h.size(), 48000.0);
    EXPECT_EQ(convolveInCalls(falter, x, {x.size()}), expected);
}

} // namespace

namespace
{
// Feeds a pair of convolvers the same input, `lag` calls of the first ahead of the second, and
// returns both outputs.
template <typename Convolver>
std::pair<Signal, Signal> convolvePair(Convolver& first, Convolver& second, const Signal& x,
                                       const std::vector<size_t>& sizes, size_t lag)
{
    Signal a(x.size()), b(x.size());
    std::vector<size_t> starts{0};
    for (size_t n : sizes)
        starts.push_back(starts.back() + n);
    for (size_t call = 0; call < sizes.size() + lag; ++call)
    {
        if (call < sizes.size())
            first.process(x.data() + starts[call], a.data() + starts[call], sizes[call]);
        if (call >= lag)
            second.process(x.data() + starts[call - lag], b.data() + starts[call - lag], sizes[call - lag]);
    }
    return {a, b};
}

// Runs its background work only when the caller has to wait for it: as late as the hand-overs
// allow, which is when a partner ahead has stored the most since.
class LateFalter : public DoubleFFTFalter
{
public:
    void beginBackgroundProcessing() override {}
    void waitForBackgroundProcessing() override { doBackgroundProcessing(); }
};

template <typename Convolver>
void initWithPlan(Convolver& c, const fftfalter::PiecePlan& plan, const Signal& h)
{
    ASSERT_TRUE(c.initWithPieceBlocks(plan.headBlock, plan.pieceBlocks, h.data(), h.size()));
}

// The outputs of two convolvers of one kind sharing their input's spectra, the first `lag` calls
// ahead of the second; neither may lose its step.
template <typename Convolver>
std::pair<Signal, Signal> convolveSharingPair(const fftfalter::PiecePlan& plan, const Signal& aheadResponse,
                                              const Signal& behindResponse, const Signal& x,
                                              const std::vector<size_t>& calls, size_t lag, size_t lead)
{
    Convolver ahead, behind;
    initWithPlan(ahead, plan, aheadResponse);
    initWithPlan(behind, plan, behindResponse);
    EXPECT_TRUE(ahead.shareInputSpectraWith(behind, lead));
    auto outputs = convolvePair(ahead, behind, x, calls, lag);
    EXPECT_FALSE(ahead.hasLostStep() || behind.hasLostStep());
    return outputs;
}
} // namespace

// Two convolvers of one input keeping one copy of its spectra give the very samples each gives
// alone, with responses of different lengths (one has a piece fewer, and fewer partitions in the
// piece they share) and with one running ahead of the other by as much as it may.
TEST(TwoStageConvolver, PartnersSharingInputSpectraGiveTheSameSamplesAsAlone)
{
    const size_t head = 64, tail = 1024;
    // Pieces of 256 over [512, 2048) and of 1024 from there: the shorter response has 4 of the
    // first piece's 6 partitions and none of the second piece.
    const fftfalter::PiecePlan plan{head, {256, tail}};
    const Signal longer = decayingResponse(9 * tail + 5, 21);
    const Signal shorter = decayingResponse(1500, 22);
    const Signal x = randomSignal(40 * tail, 23);

    struct Case
    {
        const char* name;
        size_t maxCall;
        size_t lag; // calls of the first before the second's
    };
    const Case cases[] = {
        {"in step, calls up to a head block", 64, 0},
        {"in step, calls up to the longest block", 1024, 0},
        {"the first a call ahead, calls up to 3000", 3000, 1},
        {"the first five short calls ahead", 100, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto calls = randomCalls(c.maxCall, 24).sizes(x.size());
        size_t lead = 0;
        for (size_t k = 0; k + c.lag <= calls.size(); ++k)
        {
            size_t sum = 0;
            for (size_t j = k; j < std::min(calls.size(), k + c.lag + 1); ++j)
                sum += calls[j];
            lead = std::max(lead, sum);
        }

        Falter aloneLonger, aloneShorter;
        initWithPlan(aloneLonger, plan, longer);
        initWithPlan(aloneShorter, plan, shorter);
        const Signal expectedLonger = convolveInCalls(aloneLonger, x, calls);
        const Signal expectedShorter = convolveInCalls(aloneShorter, x, calls);

        const auto threaded = convolveSharingPair<Falter>(plan, longer, shorter, x, calls, c.lag, lead);
        EXPECT_EQ(threaded.first, expectedLonger) << "threaded, ahead";
        EXPECT_EQ(threaded.second, expectedShorter) << "threaded, behind";
        const auto inlined =
            convolveSharingPair<DoubleFFTFalter>(plan, shorter, longer, x, calls, c.lag, lead);
        EXPECT_EQ(inlined.first, expectedShorter) << "synchronous, ahead";
        EXPECT_EQ(inlined.second, expectedLonger) << "synchronous, behind";
        const auto late = convolveSharingPair<LateFalter>(plan, longer, shorter, x, calls, c.lag, lead);
        EXPECT_EQ(late.first, expectedLonger) << "work as late as possible, ahead";
        EXPECT_EQ(late.second, expectedShorter) << "work as late as possible, behind";
    }
}

// Sharing is refused once a convolver has been fed; a partner that runs further ahead than agreed
// costs the one behind its older blocks (it says so, and its output stays bounded), never the one
// ahead.
TEST(TwoStageConvolver, SharingIsRefusedWhenFedAndALostStepIsReported)
{
    const size_t head = 64, tail = 1024;
    const Signal h = decayingResponse(9 * tail, 31);
    const auto plan = fftfalter::piecePlanFor(head, tail, h.size());
    const Signal x = randomSignal(30 * tail, 32);

    DoubleFFTFalter fed, fresh;
    initWithPlan(fed, plan, h);
    initWithPlan(fresh, plan, h);
    Signal out(10);
    fed.process(x.data(), out.data(), 10);
    EXPECT_FALSE(fed.shareInputSpectraWith(fresh, 64));
    EXPECT_FALSE(fresh.shareInputSpectraWith(fresh, 64));

    DoubleFFTFalter alone, ahead, behind;
    initWithPlan(alone, plan, h);
    initWithPlan(ahead, plan, h);
    initWithPlan(behind, plan, h);
    ASSERT_TRUE(ahead.shareInputSpectraWith(behind, 64));
    const auto calls = fixedCalls("64", 64).sizes(x.size());
    const auto pair = convolvePair(ahead, behind, x, calls, 200); // 12800 samples ahead
    EXPECT_EQ(pair.first, convolveInCalls(alone, x, calls));
    EXPECT_FALSE(ahead.hasLostStep());
    EXPECT_TRUE(behind.hasLostStep());
    double peak = 0.0;
    for (double v : pair.second)
        peak = std::max(peak, std::abs(v));
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_LT(peak, 1e3);
}
