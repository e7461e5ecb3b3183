// Measures the embedded chambers as the plug-in reads them (JUCE's WAV reader over the
// table's bytes) and holds them to their design and to their names.

#include "ChamberFiles.h"

#include "preparation/ChamberResources.h"
#include "preparation/FeedPowerResponse.h"
#include "resources/ir/ChamberDesign.h"
#include "resources/ir/Loudness.h"
#include "resources/ir/analysis/ChamberMeasurement.h"
#include "resources/ir/analysis/LateTailSpectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

using corvalune::ir::BandValues;
using corvalune::ir::ChamberMeasurement;
using corvalune::ir::getChamberDesigns;
using corvalune::ir::getOctaveBandLabel;
using corvalune::ir::octaveBandCount;

enum Chamber
{
    beautifulSmooth,
    thickSmooth,
    classic,
    oldMidRange,
    brightSun,
    mainStudio,
    reflective,
    smallDry,
    deepLushPlate,
    digitalBuddha
};

constexpr int band500 = 3, band1k = 4, band4k = 6, band8k = 7;

// Reads both files of the chamber through the same lookup the plug-in uses and measures them at
// the design sample rate, so every check below sees exactly the embedded bytes.
ChamberMeasurement measure(int chamber)
{
    return corvalune::ir::measureChamber(chamberfiles::readChamber(chamber), corvalune::ir::designSampleRate);
}

class ChamberAcoustics : public ::testing::TestWithParam<int>
{
};

// Runs once per chamber; the parameter is the chamber index, which also selects the matching entry
// of the design table.
TEST_P(ChamberAcoustics, MatchesItsDesign)
{
    const int chamber = GetParam();
    const auto& design = getChamberDesigns()[size_t(chamber)];
    SCOPED_TRACE(design.name);
    const ChamberMeasurement m = measure(chamber);

    for (int band = 0; band < octaveBandCount; ++band)
    {
        const double designed = design.rt60[size_t(band)];
        // The tolerance scales with the designed time: a 2.0 s design accepts a measured T30 from
        // 1.9 s to 2.1 s.
        EXPECT_NEAR(m.rt60[size_t(band)], designed, 0.05 * designed)
            << "T30 at " << getOctaveBandLabel(band) << " Hz";
        // The two files each carry two channels, and the four decays they give must agree with one
        // another, not only on average.
        EXPECT_LT(m.rt60Spread[size_t(band)], 0.2)
            << "the four paths disagree at " << getOctaveBandLabel(band);
    }

    // As loud as the dry signal at full wet, K-weighted, through the feed filters; in flat
    // power darker chambers are hotter, brighter ones quieter, but not by much.
    static const auto feedPower = getFeedPowerResponse(48000.0);
    // Read again rather than reused from the measurement, because the loudness gain takes the raw
    // files.
    const auto files = chamberfiles::readChamber(chamber);
    // The gain is a power ratio, hence 10 log10; the 0.05 dB tolerance allows a power gain of
    // about 0.989 to 1.012.
    const double loudnessDb =
        10.0 *
        std::log10(corvalune::ir::getChamberLoudnessGain(files, corvalune::ir::designSampleRate, feedPower));
    EXPECT_NEAR(loudnessDb, 0.0, 0.05);
    EXPECT_NEAR(m.pinkGainDb, 0.0, 4.0);
    EXPECT_NEAR(m.monoPinkGainDb, 0.0, 4.0);

    // Coherent at the bottom, decorrelated above a few hundred hertz.
    EXPECT_GT(m.correlation[0], 0.3) << "63 Hz";
    // Absolute values, since a strong negative correlation is no more decorrelated than a strong
    // positive one; only the lowest band must be positively correlated.
    EXPECT_LT(std::abs(m.correlation[band500]), 0.3) << "500 Hz";
    for (int band = band1k; band < octaveBandCount; ++band)
        EXPECT_LT(std::abs(m.correlation[size_t(band)]), 0.15) << getOctaveBandLabel(band) << " Hz";
}

// The decay time varies smoothly with frequency, so the late tail's spectrum has no steps:
// neighbouring twelfth-octave bands differ by at most 5 dB.
TEST_P(ChamberAcoustics, LateTailSpectrumIsSmooth)
{
    const int chamber = GetParam();
    SCOPED_TRACE(getChamberDesigns()[size_t(chamber)].name);
    const auto late = corvalune::ir::measureLateTailSpectrum(chamberfiles::readChamber(chamber),
                                                             corvalune::ir::designSampleRate);
    // A fatal assertion: if the tail starts implausibly early, the step check below would not be
    // measuring the late tail, so the test stops here.
    ASSERT_GT(late.startSeconds, 0.05);
    EXPECT_LE(late.largestStepDb, 5.0)
        << "at " << late.largestStepAt << " Hz, " << late.startSeconds << " s in";
}

// Range is half-open, giving indices 0 to chamberCount - 1, and each run is named after its file
// stem, which is unique and uses only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryChamber, ChamberAcoustics, ::testing::Range(0, chamberCount),
                         [](const ::testing::TestParamInfo<int>& chamber)
                         { return std::string(getChamberDesigns()[size_t(chamber.param)].stem); });

// Ratio of decay times at 8 kHz and 1 kHz: 1.6 s over 2.0 s gives 0.8, the plate's lower bound
// below.
double brightness(const ChamberMeasurement& m)
{
    return m.rt60[band8k] / m.rt60[band1k];
}

// Level difference in dB between the 4 kHz and 500 Hz bands; higher means more treble.
double treble(const ChamberMeasurement& m)
{
    return m.levelDb[band4k] - m.levelDb[band500];
}

// Mean level of bands 3 to 5 minus the mean of the outermost bands 0 and 8: mids at -10, -8 and
// -12 dB with ends at -20 and -30 dB give -10 - (-25) = 15.
double midFocus(const ChamberMeasurement& m)
{
    return (m.levelDb[3] + m.levelDb[4] + m.levelDb[5]) / 3.0 - (m.levelDb[0] + m.levelDb[8]) / 2.0;
}

TEST(ChamberCharacter, EachChamberSoundsLikeItsName)
{
    // All chambers are measured once up front so that the pairwise comparisons index into this
    // array by enum value.
    std::array<ChamberMeasurement, chamberCount> m;
    for (int c = 0; c < chamberCount; ++c)
        m[size_t(c)] = measure(c);
    const auto name = [](int c) { return getChamberName(c); };
    // Only these five chambers take part in the brightness, treble and mid-focus rankings; the
    // rooms, the plate and Digital Buddha are held to their own checks instead.
    const int chambers[] = {beautifulSmooth, thickSmooth, classic, oldMidRange, brightSun};

    for (int c = 0; c < chamberCount; ++c)
    {
        // Each chamber is skipped when compared with itself, because a strict comparison against
        // its own value always fails.
        if (c != smallDry)
        {
            EXPECT_LT(m[smallDry].rt60[band1k], m[size_t(c)].rt60[band1k])
                << "Small Dry Room should decay faster than " << name(c);
        }
        if (c != digitalBuddha)
        {
            EXPECT_GT(m[digitalBuddha].rt60[band1k], m[size_t(c)].rt60[band1k])
                << "Digital Buddha should outlast " << name(c);
        }
        if (c != deepLushPlate)
        {
            EXPECT_LT(m[deepLushPlate].earlyKurtosis, m[size_t(c)].earlyKurtosis)
                << "the plate's onset should be denser than that of " << name(c);
        }
    }
    EXPECT_LT(m[smallDry].rt60[band1k], 0.5);
    EXPECT_GT(m[digitalBuddha].rt60[band1k], 6.0);
    EXPECT_LT(m[deepLushPlate].earlyKurtosis, 4.5) << "a plate has no discrete early echoes";
    EXPECT_GT(brightness(m[deepLushPlate]), 0.8) << "a plate's highs ring on";

    for (int c : chambers)
    {
        if (c != brightSun)
        {
            EXPECT_GT(brightness(m[brightSun]), brightness(m[size_t(c)]))
                << "brighter decay than " << name(c);
            EXPECT_GT(treble(m[brightSun]), treble(m[size_t(c)])) << "more treble than " << name(c);
        }
        if (c != thickSmooth)
        {
            EXPECT_LT(treble(m[thickSmooth]), treble(m[size_t(c)])) << "darker than " << name(c);
            EXPECT_GT(m[thickSmooth].rt60[band500], m[size_t(c)].rt60[band500]) << "longer than " << name(c);
        }
        if (c != oldMidRange)
        {
            EXPECT_GT(midFocus(m[oldMidRange]), midFocus(m[size_t(c)]))
                << "more mid-focused than " << name(c);
        }
    }

    // The two far room positions are ranked only against each other.
    EXPECT_GT(m[reflective].rt60[band1k], m[mainStudio].rt60[band1k]);
    EXPECT_GT(brightness(m[reflective]), brightness(m[mainStudio]));
    EXPECT_GT(m[reflective].earlyToDirectDb, m[mainStudio].earlyToDirectDb + 2.0)
        << "stronger early reflections";
}

} // namespace
