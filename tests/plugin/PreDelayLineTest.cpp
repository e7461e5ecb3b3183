#include "plugin/PreDelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Feeds carry their own sample positions (1, 2, 3, ...; the right feed
// negated), so an output sample tells which input it came from.
struct RampFeeds
{
    PreDelayLine line;
    double next = 1.0;

    std::vector<double> run(int n, size_t delay, std::vector<double>* right = nullptr)
    {
        std::vector<double> left(static_cast<size_t>(n)), other(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            left[static_cast<size_t>(i)] = next;
            other[static_cast<size_t>(i)] = -next;
            next += 1.0;
        }
        double* feeds[2] = {left.data(), other.data()};
        line.process(feeds, 2, n, delay);
        if (right != nullptr)
            *right = other;
        return left;
    }
};

double delayed(double position, double delay)
{
    return position > delay ? position - delay : 0.0;
}

TEST(PreDelayLine, ASteadyDelayCopiesTheFeedAndAChangeCrossFades)
{
    RampFeeds f;
    f.line.prepare(1000, 64, 32);

    // The first block takes its delay at once: silence first, then the feed.
    std::vector<double> right;
    auto out = f.run(64, 40, &right);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(out[static_cast<size_t>(i)], delayed(i + 1, 40)) << i;
        ASSERT_EQ(right[static_cast<size_t>(i)], -delayed(i + 1, 40)) << i;
    }

    // 40 -> 100: 32 samples from one tap to the other, then the new delay alone.
    out = f.run(64, 100, &right);
    for (int i = 0; i < 64; ++i)
    {
        const double position = 65 + i;
        const double share = i < 32 ? (i + 1) / 32.0 : 1.0;
        const double expected = (1.0 - share) * delayed(position, 40) + share * delayed(position, 100);
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-12) << i;
        ASSERT_NEAR(right[static_cast<size_t>(i)], -expected, 1e-12) << i;
    }
    EXPECT_EQ(f.line.getDelay(), 100u);

    // A request during a fade waits for it to end; requests beyond the maximum are clamped.
    out = f.run(16, 500);
    out = f.run(16, 5000);
    for (int i = 0; i < 16; ++i)
    {
        const double share = (17 + i) / 32.0; // the fade to 500 goes on
        const double position = 145 + i;
        ASSERT_NEAR(out[static_cast<size_t>(i)],
                    (1.0 - share) * delayed(position, 100) + share * delayed(position, 500), 1e-12)
            << i;
    }
    out = f.run(64, 5000);
    EXPECT_EQ(f.line.getDelay(), 1000u);
    for (int i = 32; i < 64; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], delayed(f.next - 64 + i, 1000)) << i;
}
} // namespace
