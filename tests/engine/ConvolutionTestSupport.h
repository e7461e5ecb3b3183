#pragma once

// Signals, responses, ways of cutting a stream into calls, and the exact (long double, time-domain)
// convolution the engine is checked against.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace enginetest
{
using Signal = std::vector<double>;

inline Signal randomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Signal x(n);
    for (auto& v : x)
        v = uniform(rng);
    return x;
}

// Noise under an exponential decay to -40 dB, kept clear of the trimming threshold so that no
// sample of any piece is dropped.
inline Signal decayingResponse(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Signal h(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double envelope = std::exp(-4.6 * double(i) / double(std::max<size_t>(n, 1)));
        const double v = uniform(rng);
        h[i] = envelope * (v < 0 ? v - 0.05 : v + 0.05);
    }
    return h;
}

// y[t] = sum_j x[t - j] h[j], exactly enough to judge double-precision results.
inline double exactOutputAt(const Signal& x, const Signal& h, size_t t)
{
    long double sum = 0;
    const size_t last = std::min(t, h.size() - 1);
    for (size_t j = 0; j <= last && !h.empty(); ++j)
        sum += static_cast<long double>(x[t - j]) * h[j];
    return static_cast<double>(sum);
}

// Where the exact output is computed: everything when that is cheap, otherwise an even spread plus
// the neighbourhood of every multiple of `boundary` (block and stage edges).
inline std::vector<size_t> checkPositions(size_t length, size_t responseLength, size_t boundary)
{
    std::vector<size_t> positions;
    if (double(length) * double(responseLength) <= 4e7)
    {
        for (size_t t = 0; t < length; ++t)
            positions.push_back(t);
        return positions;
    }
    const size_t step = std::max<size_t>(1, length / 700);
    for (size_t t = 0; t < length; t += step)
        positions.push_back(t);
    for (size_t edge = boundary; edge < length + 3; edge += boundary)
        for (size_t t = edge >= 3 ? edge - 3 : 0; t < std::min(length, edge + 3); ++t)
            positions.push_back(t);
    for (size_t t = length >= 8 ? length - 8 : 0; t < length; ++t)
        positions.push_back(t);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

struct Reference
{
    std::vector<size_t> positions;
    Signal values;
    double scale = 1.0; // max |x| * sum |h|: what any output sample is bounded by

    Reference(const Signal& x, const Signal& h, size_t boundary)
        : positions(checkPositions(x.size(), h.size(), boundary))
    {
        for (size_t t : positions)
            values.push_back(exactOutputAt(x, h, t));
        double peak = 0, sum = 0;
        for (double v : x)
            peak = std::max(peak, std::abs(v));
        for (double v : h)
            sum += std::abs(v);
        scale = std::max(peak * sum, 1e-300);
    }

    // The largest error at the checked positions, relative to `scale`, and where it is.
    std::pair<double, size_t> worstRelativeError(const Signal& y) const
    {
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const double e = std::abs(y[positions[i]] - values[i]) / scale;
            if (e > worst || std::isnan(e))
            {
                worst = std::isnan(e) ? INFINITY : e;
                at = positions[i];
            }
        }
        return {worst, at};
    }
};

// A way of cutting the input into calls: the length of each next call, given what is left.
struct Split
{
    std::string name;
    std::function<std::vector<size_t>(size_t total)> sizes;
};

inline Split fixedCalls(const std::string& name, size_t callLength)
{
    return {name, [callLength](size_t total)
            {
                std::vector<size_t> sizes;
                for (size_t done = 0; done < total; done += callLength)
                    sizes.push_back(std::min(callLength, total - done));
                return sizes;
            }};
}

// Calls of 0 to `maxLength` samples (zero-length calls included).
inline Split randomCalls(size_t maxLength, unsigned seed)
{
    return {"random 0.." + std::to_string(maxLength), [maxLength, seed](size_t total)
            {
                std::mt19937 rng(seed);
                std::uniform_int_distribution<size_t> length(0, maxLength);
                std::vector<size_t> sizes;
                for (size_t done = 0; done < total;)
                {
                    const size_t n = std::min(length(rng), total - done);
                    sizes.push_back(n);
                    done += n;
                }
                return sizes;
            }};
}

// Single-sample calls for `window` samples on either side of every multiple of `boundary`, and
// calls of `between` samples elsewhere: the single-sample path at every block edge without paying
// a long transform per sample over the whole signal.
inline Split singleSamplesAtEdges(size_t boundary, size_t window, size_t between)
{
    return {"1 sample at every edge of " + std::to_string(boundary), [=](size_t total)
            {
                std::vector<size_t> sizes;
                for (size_t done = 0; done < total;)
                {
                    const size_t offset = done % boundary;
                    const bool nearEdge = offset < window || offset >= boundary - window;
                    size_t n = 1;
                    if (!nearEdge)
                        n = std::min(between, boundary - window - offset);
                    n = std::min(n, total - done);
                    sizes.push_back(n);
                    done += n;
                }
                return sizes;
            }};
}

template <typename Process>
Signal runInCalls(Process&& process, const Signal& x, const std::vector<size_t>& sizes)
{
    Signal y(x.size(), NAN);
    size_t done = 0;
    for (size_t n : sizes)
    {
        process(x.data() + done, y.data() + done, n);
        done += n;
    }
    return y;
}

} // namespace enginetest
