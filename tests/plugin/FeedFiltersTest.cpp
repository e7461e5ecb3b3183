#include "plugin/FeedFilters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>

namespace
{
// Cookbook biquads in their textbook form (un-normalised, then divided by a0),
// computed in long double as an independent reference.
struct Reference
{
    long double b0, b1, b2, a1, a2;
};

Reference referenceHighPass(long double f, long double rate)
{
    const long double w0 = 2.0L * 3.14159265358979323846264338327950288L * f / rate;
    const long double alpha = std::sin(w0) / (2.0L * 0.5L);
    const long double c = std::cos(w0);
    const long double a0 = 1.0L + alpha;
    return {(1.0L + c) / 2.0L / a0, -(1.0L + c) / a0, (1.0L + c) / 2.0L / a0, -2.0L * c / a0,
            (1.0L - alpha) / a0};
}

Reference referencePeak(long double f, long double rate, long double q, long double gainDb)
{
    const long double w0 = 2.0L * 3.14159265358979323846264338327950288L * f / rate;
    const long double alpha = std::sin(w0) / (2.0L * q);
    const long double a = std::pow(10.0L, gainDb / 40.0L);
    const long double c = std::cos(w0);
    const long double a0 = 1.0L + alpha / a;
    return {(1.0L + alpha * a) / a0, -2.0L * c / a0, (1.0L - alpha * a) / a0, -2.0L * c / a0,
            (1.0L - alpha / a) / a0};
}

void expectCoefficients(const Biquad& actual, const Reference& expected, const std::string& what)
{
    constexpr double tolerance = 1e-13;
    EXPECT_NEAR(actual.b0, static_cast<double>(expected.b0), tolerance) << what << " b0";
    EXPECT_NEAR(actual.b1, static_cast<double>(expected.b1), tolerance) << what << " b1";
    EXPECT_NEAR(actual.b2, static_cast<double>(expected.b2), tolerance) << what << " b2";
    EXPECT_NEAR(actual.a1, static_cast<double>(expected.a1), tolerance) << what << " a1";
    EXPECT_NEAR(actual.a2, static_cast<double>(expected.a2), tolerance) << what << " a2";
}

bool isPassThrough(const Biquad& b)
{
    return b.b0 == 1.0 && b.b1 == 0.0 && b.b2 == 0.0 && b.a1 == 0.0 && b.a2 == 0.0;
}

struct PresetCase
{
    int preset;
    double highPassHz;    // 0: the preset leaves the high-pass untouched
    double peakHz, peakQ; // 0: the preset leaves the peak untouched
};

const PresetCase presetTable[] = {
    {0, 0, 0, 0}, {1, 100, 0, 0}, {2, 200, 0, 0}, {3, 500, 0, 0}, {4, 40, 200, 2}, {5, 100, 250, 2},
};

TEST(FeedFilters, CoefficientsMatchTheCookbookForEveryPresetAndRate)
{
    for (double rate : {44100.0, 96000.0})
        for (const auto& c : presetTable)
        {
            const std::string what = "preset " + std::to_string(c.preset) + " at " + std::to_string(rate);
            FeedFilters filters;
            filters.update(rate, c.preset);
            // The design reaches the running filters of both sides at their next block.
            double silence[1] = {0.0};
            filters.process(0, silence, 1);
            filters.process(1, silence, 1);
            for (int side = 0; side < 2; ++side)
            {
                expectCoefficients(filters.feedHighPass[side], referenceHighPass(90, rate),
                                   what + " feed high-pass");
                expectCoefficients(filters.feedPeak[side], referencePeak(150, rate, 1, -2),
                                   what + " feed peak");
                if (c.highPassHz > 0)
                    expectCoefficients(filters.preEqHighPass[side], referenceHighPass(c.highPassHz, rate),
                                       what + " preset high-pass");
                else
                    EXPECT_TRUE(isPassThrough(filters.preEqHighPass[side])) << what;
                if (c.peakHz > 0)
                    expectCoefficients(filters.preEqPeak[side], referencePeak(c.peakHz, rate, c.peakQ, -8),
                                       what + " preset peak");
                else
                    EXPECT_TRUE(isPassThrough(filters.preEqPeak[side])) << what;
            }
        }
}

double magnitudeAt(const Biquad& b, double frequency, double rate)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * frequency / rate);
    return std::abs((b.b0 + b.b1 * z + b.b2 * z * z) / (1.0 + b.a1 * z + b.a2 * z * z));
}

// A sine through the whole feed chain settles at the product of the stages'
// analytic magnitudes: the stages are in series and none is skipped or doubled.
TEST(FeedFilters, SineResponseOfTheChainMatchesItsStages)
{
    const double rate = 48000.0;
    for (int preset : {0, 2, 4, 5})
        for (double frequency : {40.0, 90.0, 150.0, 250.0, 1000.0, 8000.0})
        {
            FeedFilters filters;
            filters.update(rate, preset);
            const auto design = FeedFilters::design(rate, preset);
            double expected = magnitudeAt(design.feedHighPass, frequency, rate) *
                              magnitudeAt(design.feedPeak, frequency, rate);
            if (preset >= 1)
                expected *= magnitudeAt(design.preEqHighPass, frequency, rate);
            if (preset >= 4)
                expected *= magnitudeAt(design.preEqPeak, frequency, rate);

            const int length = static_cast<int>(rate);
            std::vector<double> signal(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i)
                signal[static_cast<size_t>(i)] = std::sin(2.0 * M_PI * frequency * i / rate);
            filters.process(0, signal.data(), length);

            // The second half holds whole periods of every test frequency.
            double energy = 0.0;
            for (int i = length / 2; i < length; ++i)
                energy += signal[static_cast<size_t>(i)] * signal[static_cast<size_t>(i)];
            const double amplitude = std::sqrt(2.0 * energy / (length / 2));
            EXPECT_NEAR(amplitude, expected, 1e-3) << "preset " << preset << " at " << frequency << " Hz";
        }

    // The fixed feed alone: -6 dB at the 90 Hz corner, -2 dB at the centre of
    // the dip, transparent well above.
    const auto fixed = FeedFilters::design(rate, 0);
    EXPECT_NEAR(magnitudeAt(fixed.feedHighPass, 90, rate), 0.5, 1e-9);
    EXPECT_NEAR(magnitudeAt(fixed.feedPeak, 150, rate), std::pow(10.0, -2.0 / 20.0), 1e-9);
    EXPECT_NEAR(magnitudeAt(fixed.feedHighPass, 10000, rate) * magnitudeAt(fixed.feedPeak, 10000, rate), 1.0,
                1e-3);
}

TEST(FeedFilters, ChangingPresetKeepsHistoriesAndStopsStagesAtOnce)
{
    FeedFilters filters;
    filters.update(48000.0, 4);
    std::vector<double> block(64, 0.25);
    filters.process(0, block.data(), 64);
    const Biquad peakBefore = filters.preEqPeak[0];

    filters.update(48000.0, 1);
    filters.process(0, block.data(), 64);
    EXPECT_EQ(filters.preEqPeak[0].y1, peakBefore.y1) << "peak stage must not run with preset 1";
    EXPECT_EQ(filters.preEqPeak[0].b0, peakBefore.b0) << "preset 1 leaves the peak's coefficients alone";

    filters.update(48000.0, 4);
    EXPECT_EQ(filters.preEqPeak[0].x1, peakBefore.x1) << "switching back keeps the old history";
}

bool sameCoefficients(const Biquad& a, const Biquad& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// A preset change from another thread while the audio thread filters: every
// block runs one complete design, never a mix of an old and a new one (and the
// ThreadSanitizer build sees no race).
TEST(FeedFilters, DesignsFromAnotherThreadArriveWhole)
{
    const double rates[] = {44100.0, 96000.0};
    FeedFilters filters;
    filters.update(rates[0], 0);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                filters.update(rates[i % 2], i % FeedFilters::numPresets);
            done = true;
        });

    std::vector<double> block(32, 0.1);
    int mixed = 0;
    int blocks = 0;
    while (!done.load() || blocks < 10)
    {
        filters.process(0, block.data(), static_cast<int>(block.size()));
        ++blocks;
        const int preset = filters.activePreset;
        bool matchesOne = false;
        for (double rate : rates)
        {
            const auto d = FeedFilters::design(rate, preset);
            matchesOne =
                matchesOne || (sameCoefficients(filters.feedHighPass[0], d.feedHighPass) &&
                               sameCoefficients(filters.feedPeak[0], d.feedPeak) &&
                               (preset < 1 || sameCoefficients(filters.preEqHighPass[0], d.preEqHighPass)) &&
                               (preset < 4 || sameCoefficients(filters.preEqPeak[0], d.preEqPeak)));
        }
        mixed += matchesOne ? 0 : 1;
    }
    host.join();
    EXPECT_EQ(mixed, 0) << "of " << blocks << " blocks";

    // The last design written is the one in use.
    filters.process(0, block.data(), 1);
    EXPECT_EQ(filters.activePreset, 1999 % FeedFilters::numPresets);
    EXPECT_TRUE(sameCoefficients(filters.feedHighPass[0], FeedFilters::design(rates[1], 0).feedHighPass));
}
} // namespace

namespace
{
// The chain is normally fed screened samples; should its state ever stop being
// a number (an unstable setting, unscreened input), it starts again from silence
// instead of staying non-finite for good.
TEST(FeedFilters, ANonFiniteStateIsResetAtTheEndOfTheBlock)
{
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        SCOPED_TRACE(bad);
        FeedFilters filters, fresh;
        filters.update(48000.0, 5);
        fresh.update(48000.0, 5);
        std::vector<double> block(64, 0.25);
        block[10] = bad;
        filters.process(0, block.data(), 64);
        for (double y : block)
            ASSERT_TRUE(std::isfinite(y));

        std::vector<double> next(64, 0.25), expected(64, 0.25);
        filters.process(0, next.data(), 64);
        fresh.process(0, expected.data(), 64);
        EXPECT_EQ(next, expected) << "the next block starts from silence, like a fresh chain";
    }
}
} // namespace

namespace
{
bool isStable(const Biquad& b)
{
    // Poles inside the unit circle (the stability triangle of a2, a1).
    return std::abs(b.a2) < 1.0 && std::abs(b.a1) < 1.0 + b.a2;
}

// A host may announce any rate, however absurd; every stage is then designed
// below Nyquist and the chain stays stable and bounded.
TEST(FeedFilters, StayStableAtAbsurdlyLowRates)
{
    for (double rate : {100.0, 200.0, 800.0, 1000.0, 2000.0, 8000.0})
        for (int preset = 0; preset < FeedFilters::numPresets; ++preset)
        {
            SCOPED_TRACE("rate " + std::to_string(rate) + " preset " + std::to_string(preset));
            const auto d = FeedFilters::design(rate, preset);
            for (const Biquad* stage : {&d.feedHighPass, &d.feedPeak, &d.preEqHighPass, &d.preEqPeak})
                EXPECT_TRUE(isStable(*stage)) << "a1 " << stage->a1 << " a2 " << stage->a2;

            FeedFilters filters;
            filters.update(rate, preset);
            std::vector<double> block(256);
            unsigned noise = 1;
            double peak = 0.0;
            for (int b = 0; b < 40; ++b)
            {
                for (auto& x : block)
                {
                    noise = noise * 1664525u + 1013904223u;
                    x = static_cast<double>(noise) / 4294967296.0 * 2.0 - 1.0;
                }
                filters.process(0, block.data(), static_cast<int>(block.size()));
                for (double y : block)
                    peak = std::max(peak, std::abs(y));
            }
            EXPECT_LT(peak, 8.0);
        }
}
} // namespace
