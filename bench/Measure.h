#pragma once

#include <cstddef>
#include <vector>

namespace bench
{

double cpuSeconds();  // the whole process, all threads
double wallSeconds(); // monotonic
// Resident memory of the process, after giving freed heap back to the system.
double residentMegabytes();

// Call durations of repeated runs over the same sequence of calls, each call against its own
// audio duration. The per-call minimum over the runs filters the machine's own stalls.
class CallTimes
{
public:
    CallTimes(size_t calls, size_t runs) : durations(runs, std::vector<double>(calls, 0.0)) {}
    void set(size_t run, size_t call, double seconds) { durations[run][call] = seconds; }
    // Each call's time as a fraction of the audio it stands for: its own calls[i] samples, or, when
    // `period` is not 0, a fixed period of that many samples.
    std::vector<double> fractionsOfBlock(const std::vector<size_t>& calls, double sampleRate,
                                         size_t period) const;

private:
    std::vector<std::vector<double>> durations;
};

double maxOf(const std::vector<double>& values);
double quantile(std::vector<double> values, double q);

} // namespace bench
