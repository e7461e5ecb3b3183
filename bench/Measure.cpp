/*
 * Reads process clocks and resident memory from the platform, and reduces repeated call timings to
 * the figures the benchmark reports.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace bench
{

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double residentMegabytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    // The second field of statm counts resident pages, so pages times page size gives bytes.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<double> CallTimes::fractionsOfBlock(const std::vector<size_t>& calls, double sampleRate,
                                                size_t period) const
{
    std::vector<double> fractions(calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        double best = INFINITY;
        for (const auto& run : durations)
            best = std::min(best, run[i]);
        // With the best run at 0.2 ms and a 64-sample call at 48 kHz (1.333 ms of audio), the
        // fraction is 0.15; with a period of 128 it is 0.075.
        fractions[i] = best / (double(period != 0 ? period : calls[i]) / sampleRate);
    }
    return fractions;
}

double maxOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    // Picks index floor(q·size), capped at the last element: 10 values with q = 0.99 give index 9,
    // and with q = 0.5 give index 5.
    const auto k = size_t(std::min(double(values.size() - 1), std::floor(q * double(values.size()))));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return values[k];
}

} // namespace bench
