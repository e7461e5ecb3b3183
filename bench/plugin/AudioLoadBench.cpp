/*
 * Measures how a processor holds up under real-time load. It prepares one BenchProcessor, waits
 * for its preparation and warms it up on a looping, fixed programme. It then times each
 * processBlock call, optionally paced to the block period at real-time priority. It reports CPU
 * and wall time per second of audio, each call's duration as a fraction of its period, late
 * starts, overruns, and overruns that fall where a tail block ends.
 */
#include "AudioLoadBench.h"

#include "BenchHost.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace pluginbench
{
namespace
{
// Noise-like programme with some tone, the same on every run.
juce::AudioBuffer<double> makeProgramme(int length)
{
    juce::AudioBuffer<double> programme(2, length);
    juce::Random random(7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            programme.setSample(ch, i,
                                0.25 * std::sin(0.013 * i * (ch + 1)) + 0.2 * (random.nextDouble() - 0.5));
    return programme;
}

// clock_nanosleep returns non-zero when interrupted; with an absolute deadline a retry does not
// lengthen the wait.
void sleepUntil(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0)
    {
    }
}

// Like a host's audio thread: a real-time priority for the calling thread while
// it lives, where the system grants one. Only the calls run at it: the threads
// the processor starts keep their own scheduling.
class RealtimeScope
{
public:
    // The old policy is saved first so the destructor can restore it; if SCHED_FIFO at 70 is
    // refused, granted stays false and the thread is unchanged.
    RealtimeScope()
    {
        pthread_getschedparam(pthread_self(), &previousPolicy, &previous);
        sched_param realtime{};
        realtime.sched_priority = 70;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
    }
    ~RealtimeScope()
    {
        if (granted)
            pthread_setschedparam(pthread_self(), previousPolicy, &previous);
    }
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

    bool granted = false;

private:
    int previousPolicy = SCHED_OTHER;
    sched_param previous{};
};

// Carries whole seconds out of tv_nsec: 990000000 + 10666667 becomes tv_sec + 1 and 666667 ns.
void advance(timespec& t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}
} // namespace

LoadResult measureAudioLoad(const LoadCase& c)
{
    LoadResult result;
    BenchProcessor p;
    p.set("chamber", static_cast<float>(c.chamber));
    p.set("stretch", c.stretch);
    p.prepare(c.rate, c.blockSize);
    result.installed = p.settle() && p.allAgentsInstalled();

    const int programmeLength = static_cast<int>(c.rate) * 4;
    const auto programme = makeProgramme(programmeLength);
    juce::AudioBuffer<double> block(2, c.blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    const auto nextBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, programme, ch, position, c.blockSize);
        // Wraps at length minus one block, so a copy never runs past the end; at 48 kHz with
        // 512-sample blocks the modulus is 191488.
        position = (position + c.blockSize) % (programmeLength - c.blockSize);
    };

    // Past the fade-in and a few tail periods, so that every stage has run.
    const int warmUpBlocks = static_cast<int>(c.rate) / c.blockSize;
    for (int b = 0; b < warmUpBlocks; ++b)
    {
        nextBlock();
        p.get().processBlock(block, midi);
    }

    const auto blocks = static_cast<size_t>(c.audioSeconds * c.rate / c.blockSize);
    const double blockSeconds = c.blockSize / c.rate;
    const auto tailBlockSize = p.get().getFalterTailBlockSize();
    // 512 / 48000 s gives 10666667 ns per period.
    const auto periodNs = static_cast<long>(std::llround(blockSeconds * 1e9));
    std::vector<double> durations(blocks, 0.0);

    // Taken only after the warm-up, for the timed loop; given back when the function returns.
    const RealtimeScope priority;
    result.realtimeThread = priority.granted;
    timespec deadline{};
    // Deadlines form a fixed grid from this instant, so a late block does not move later ones.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double cpuStart = processCpuSeconds();
    const double wallStart = wallSeconds();
    for (size_t b = 0; b < blocks; ++b)
    {
        nextBlock();
        if (c.paced)
        {
            advance(deadline, periodNs);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // A block whose deadline has already passed counts as late and runs at once, without
            // sleeping.
            if (now.tv_sec > deadline.tv_sec ||
                (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec))
                ++result.lateBlocks;
            else
                sleepUntil(deadline);
        }
        const double start = wallSeconds();
        p.get().processBlock(block, midi);
        // Above 1.0 means the call took longer than the audio it produces.
        durations[b] = (wallSeconds() - start) / blockSeconds;
        if (durations[b] > 1.0)
        {
            ++result.overruns;
            // The convolvers started with the first warm-up block.
            const auto samplesAfter = static_cast<std::uint64_t>(warmUpBlocks + 1 + static_cast<long>(b)) *
                                      static_cast<std::uint64_t>(c.blockSize);
            if (samplesAfter % tailBlockSize == 0)
                ++result.overrunsAtTailBoundary;
        }
    }
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = wallSeconds() - wallStart;

    // CPU time of every thread, so work done by the processor's own threads counts too.
    result.cpuPerAudioSecond = cpu / (static_cast<double>(blocks) * blockSeconds);
    result.wallPerAudioSecond = wall / (static_cast<double>(blocks) * blockSeconds);
    // q = 1.0 gives the largest value.
    result.worstBlock = quantile(durations, 1.0);
    result.p999Block = quantile(durations, 0.999);
    result.medianBlock = median(durations);
    return result;
}

} // namespace pluginbench
