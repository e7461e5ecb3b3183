#pragma once

#include "plugin/VodovuzIredivProcessor.h"

#include <memory>
#include <vector>

namespace pluginbench
{

double wallSeconds();       // monotonic
double processCpuSeconds(); // every thread of the process
// Resident memory after handing freed heap back to the system, so that it
// counts what is held rather than what the allocator keeps around.
double residentMegabytes();
// What the heap holds in live allocations (every arena, mapped blocks included): steady
// from run to run where resident memory moves with the allocator's fragmentation.
double heapMegabytes();

double median(std::vector<double> values);
double quantile(std::vector<double> values, double q);

// One processor driven in process, as a host would: stereo in and out.
class BenchProcessor
{
public:
    BenchProcessor();

    VodovuzIredivAudioProcessor& get() { return *processor; }

    // Sets a parameter in its own units (chamber by index), which runs the
    // processor's listener as host automation would.
    void set(const char* id, float plainValue);
    void prepare(double rate, int blockSize);
    // Waits for every requested preparation; false on time-out.
    bool settle();
    // Waits until the preparation has let go of its decoded chamber, which it does once no
    // pass has run for its hold time; false on time-out.
    bool waitUntilTheChamberIsLetGo();
    // True when all four agents run a convolver over a response.
    bool allAgentsInstalled() const;

private:
    std::unique_ptr<VodovuzIredivAudioProcessor> processor;
};

} // namespace pluginbench
