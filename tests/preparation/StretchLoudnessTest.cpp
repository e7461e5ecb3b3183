#include "preparation/StretchLoudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// A decaying noise burst, white or made darker by a one-pole low-pass.
std::vector<double> makeResponse(double lowPassHz, double rate, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise;
    const double pole = lowPassHz > 0.0 ? std::exp(-2.0 * M_PI * lowPassHz / rate) : 0.0;
    std::vector<double> response(static_cast<size_t>(rate / 2));
    double state = 0.0;
    for (size_t n = 0; n < response.size(); ++n)
    {
        state = (1.0 - pole) * noise(random) + pole * state;
        response[n] = state * std::exp(-6.9 * static_cast<double>(n) / rate);
    }
    return response;
}

TEST(StretchLoudness, CorrectsOnlyWhatTheShiftedSpectrumChanges)
{
    const double rate = 96000.0;
    const auto white = makeResponse(0.0, rate, 1);
    const StretchLoudness flat({&white}, rate);
    EXPECT_EQ(flat.getCorrection(1.0, 48000.0), 1.0);
    for (double stretch : {0.1, 0.5, 2.0})
        EXPECT_NEAR(20.0 * std::log10(flat.getCorrection(stretch, 48000.0)), 0.0, 1.0)
            << "a flat spectrum stays flat when shifted, stretch " << stretch;

    // A dark room stretched gets darker, so quieter: the correction lifts it; shrunk, it
    // gets brighter and is lowered.
    const auto dark = makeResponse(500.0, rate, 2);
    const auto darkRight = makeResponse(500.0, rate, 3);
    const StretchLoudness darkRoom({&dark, &darkRight}, rate);
    EXPECT_GT(darkRoom.getCorrection(2.0, 48000.0), 1.25);
    EXPECT_LT(darkRoom.getCorrection(0.5, 48000.0), 0.8);
}
} // namespace
