#include "preparation/StretchLoudness.h"
#include "preparation/ChamberCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A decaying noise burst, white or made darker by a one-pole low-pass.
ChamberSamples makeResponse(double lowPassHz, double rate, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise;
    const double pole = lowPassHz > 0.0 ? std::exp(-2.0 * M_PI * lowPassHz / rate) : 0.0;
    ChamberSamples response(static_cast<size_t>(rate / 2));
    double state = 0.0;
    for (size_t n = 0; n < response.size(); ++n)
    {
        state = (1.0 - pole) * noise(random) + pole * state;
        response[n] = static_cast<float>(state * std::exp(-6.9 * static_cast<double>(n) / rate));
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

namespace
{
// A shared decoded chamber measures its spectrum when the first stretched preparation asks,
// once, however many preparations ask at the same moment.
TEST(StretchLoudness, SharedChamberMeasuresOnceForEveryStretchedPreparation)
{
    const double rate = 96000.0;
    DecodedChamber::Ptr chamber = new DecodedChamber();
    for (unsigned seed = 1; seed <= 4; ++seed)
        chamber->responses.push_back(makeResponse(500.0, rate, seed));
    chamber->rates.assign(4, rate);
    std::vector<const ChamberSamples*> responses;
    for (const auto& response : chamber->responses)
        responses.push_back(&response);
    const StretchLoudness direct(responses, rate);

    EXPECT_EQ(chamber->getStretchCorrection(1.0, 48000.0), 1.0);
    const double stretches[] = {2.0, 0.5, 1.3, 0.25};
    std::vector<double> corrections(std::size(stretches));
    std::vector<std::thread> preparations;
    for (size_t i = 0; i < std::size(stretches); ++i)
        preparations.emplace_back([&, i]
                                  { corrections[i] = chamber->getStretchCorrection(stretches[i], 48000.0); });
    for (auto& preparation : preparations)
        preparation.join();
    for (size_t i = 0; i < std::size(stretches); ++i)
        EXPECT_EQ(corrections[i], direct.getCorrection(stretches[i], 48000.0)) << "stretch " << stretches[i];
}
} // namespace
