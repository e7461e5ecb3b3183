#include "resources/ir/KWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// At 48 kHz the design gives the coefficients loudness meters are specified with; at
// other rates the same curve: +4 dB at the top, a cut below 40 Hz, about +0.7 dB at 1 kHz.
TEST(KWeighting, MatchesTheStandardAt48kAndKeepsItsCurveAtOtherRates)
{
    const auto sections = corvalune::ir::getKWeightingSections(48000.0);
    const double shelf[] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                            0.73248077421585};
    const double highPass[] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    const auto expect = [](const corvalune::ir::SecondOrderSection& s, const double(&c)[5])
    {
        EXPECT_NEAR(s.b0, c[0], 1e-12);
        EXPECT_NEAR(s.b1, c[1], 1e-12);
        EXPECT_NEAR(s.b2, c[2], 1e-12);
        EXPECT_NEAR(s.a1, c[3], 1e-12);
        EXPECT_NEAR(s.a2, c[4], 1e-12);
    };
    expect(sections[0], shelf);
    expect(sections[1], highPass);

    const auto db = [](double f, double rate)
    { return 10.0 * std::log10(corvalune::ir::getKWeightingPower(f, rate)); };
    for (double rate : {44100.0, 96000.0, 192000.0})
        for (double f : {20.0, 100.0, 1000.0, 4000.0, 10000.0})
            EXPECT_NEAR(db(f, rate), db(f, 48000.0), 0.2) << f << " Hz at " << rate;
    EXPECT_NEAR(db(1000.0, 48000.0), 0.7, 0.05);
    EXPECT_NEAR(db(10000.0, 48000.0), 4.0, 0.1);
    EXPECT_LT(db(20.0, 48000.0), -10.0);
}
} // namespace
