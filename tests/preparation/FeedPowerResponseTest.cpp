#include "preparation/FeedPowerResponse.h"

#include "plugin/FeedFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace
{
constexpr size_t measuredLength = size_t{1} << 17;

// The feed filters' power at bin k of a transform of measuredLength, by a direct sum over their
// impulse response: the value the measured table holds at that bin.
double directPower(double rate, size_t k)
{
    FeedFilters filters;
    filters.update(rate, 0);
    std::vector<double> impulse(measuredLength, 0.0);
    impulse[0] = 1.0;
    filters.process(0, impulse.data(), static_cast<int>(impulse.size()));
    std::complex<long double> sum = 0.0L;
    const long double step = -2.0L * 3.141592653589793238462643383279502884L * static_cast<long double>(k) /
                             static_cast<long double>(measuredLength);
    for (size_t n = 0; n < measuredLength; ++n)
        sum += static_cast<long double>(impulse[n]) * std::polar(1.0L, step * static_cast<long double>(n));
    return static_cast<double>(std::norm(sum));
}

// Rates asked for in an order that pushes the first ones out of the kept tables and brings them
// back; every answer must be the one for its own rate.
const double askedRates[] = {48000.0,  44100.0, 96000.0, 48000.0, 88200.0,
                             192000.0, 32000.0, 44100.0, 48000.0};
const size_t checkedBins[] = {96, 2731, 41000};

struct Expected
{
    double rate;
    std::vector<double> power;
};

std::vector<Expected> directValues()
{
    std::vector<Expected> expected;
    for (double rate : {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        Expected e{rate, {}};
        for (size_t k : checkedBins)
            e.power.push_back(directPower(rate, k));
        expected.push_back(e);
    }
    return expected;
}

void checkAskedRates(const std::vector<Expected>& expected, bool reversed)
{
    const size_t count = std::size(askedRates);
    for (size_t i = 0; i < count; ++i)
    {
        const double rate = askedRates[reversed ? count - 1 - i : i];
        const auto power = getFeedPowerResponse(rate);
        for (const auto& e : expected)
        {
            if (e.rate != rate)
                continue;
            for (size_t j = 0; j < std::size(checkedBins); ++j)
            {
                const double frequency = static_cast<double>(checkedBins[j]) * rate / measuredLength;
                EXPECT_NEAR(power(frequency), e.power[j], 1e-9 * e.power[j] + 1e-300)
                    << "rate " << rate << ", " << frequency << " Hz, asked " << i;
            }
        }
    }
}

TEST(FeedPowerResponse, EachRateGetsItsOwnFiltersPowerWhateverWasAskedBefore)
{
    const auto expected = directValues();
    checkAskedRates(expected, false);
    // Two preparations on different rates at once.
    std::thread other([&expected] { checkAskedRates(expected, true); });
    checkAskedRates(expected, false);
    other.join();
}
} // namespace
