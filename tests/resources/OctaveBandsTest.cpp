/*
 * Tests the octave band split, where getOctaveBandWeight gives a band's share of a frequency and
 * interpolateAcrossBands reads one value per band at any frequency. Crossovers sit at the
 * geometric midpoint between centres, widened by transition octaves on each side.
 */
#include "resources/ir/OctaveBands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace corvalune::ir;

TEST(OctaveBands, OpenBandsShareEveryFrequencyCompletely)
{
    // With open outer bands the weights must cover 0 Hz to 48 kHz entirely for each transition
    // width, stepping 7.3 Hz.
    for (double transition : {1.0 / 12.0, 1.0 / 6.0, 0.5})
        for (double frequency = 0.0; frequency < 48000.0; frequency += 7.3)
        {
            double sum = 0.0;
            for (int band = 0; band < octaveBandCount; ++band)
                sum += getOctaveBandWeight(band, frequency, transition);
            ASSERT_NEAR(sum, 1.0, 1.0e-12) << frequency << " Hz, transition " << transition;
        }
}

TEST(OctaveBands, WeightsAtCentresEdgesAndBeyond)
{
    struct Case
    {
        int band;
        double frequency;
        OuterBands outer;
        double weight;
    };
    const double transition = 1.0 / 6.0;
    // Band 4 is centred on 1000 Hz; its edge to band 5 is 1414 Hz, where both weigh 0.5, and with
    // 1/6 octave the blend runs from 1260 Hz (weight 1) to 1587 Hz (weight 0).
    const Case cases[] = {
        {4, 1000.0, OuterBands::open, 1.0},
        {4, 1000.0 * std::sqrt(2.0), OuterBands::open, 0.5},
        {5, 1000.0 * std::sqrt(2.0), OuterBands::open, 0.5},
        {4, 1000.0 * std::pow(2.0, 0.5 + transition), OuterBands::open, 0.0},
        {4, 1000.0 * std::pow(2.0, 0.5 - transition), OuterBands::open, 1.0},
        {0, 5.0, OuterBands::open, 1.0},
        {0, 5.0, OuterBands::nominal, 0.0},
        {8, 40000.0, OuterBands::open, 1.0},
        {8, 40000.0, OuterBands::nominal, 0.0},
        {8, 16000.0, OuterBands::nominal, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(getOctaveBandWeight(c.band, c.frequency, transition, c.outer), c.weight, 1.0e-12)
            << "band " << getOctaveBandLabel(c.band) << " at " << c.frequency << " Hz";
}

TEST(OctaveBands, InterpolationHoldsBeyondTheOuterCentres)
{
    // Values follow band indices, band 4 at 1000 Hz; halfway in log frequency, at 1000 times the
    // square root of 2, gives 5.5, and beyond the outer centres the end values hold.
    const BandValues values{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_DOUBLE_EQ(interpolateAcrossBands(values, 10.0), 1.0);
    EXPECT_DOUBLE_EQ(interpolateAcrossBands(values, 1000.0), 5.0);
    EXPECT_NEAR(interpolateAcrossBands(values, 1000.0 * std::sqrt(2.0)), 5.5, 1.0e-12);
    EXPECT_DOUBLE_EQ(interpolateAcrossBands(values, 40000.0), 9.0);
}

} // namespace
