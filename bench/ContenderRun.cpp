/*
 * Measures one contender on one workload, in this process or through the result-line text shared
 * with a child process. The LocalSession constructor times the contender's init, clears the
 * outputs to NaN, runs once, and records error and memory. Each runOnce() then feeds the host's
 * calls in order, timing every call into a row of `times` and keeping the least CPU per audio
 * second. finish() turns the per-call times into the worst and 99.9th-percentile fractions of a
 * block.
 */
#include "ContenderRun.h"

#include "Pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench
{

std::string resultLine(const Result& r)
{
    char numbers[512];
    // %.17g prints each double with enough digits to read back the same value. There are twelve
    // tab-separated fields in all, with name and settings last.
    std::snprintf(numbers, sizeof numbers, "result\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%zu\t%zu\t%zu",
                  r.cpuPerAudioSecond, r.worstCall, r.p999Call, r.initSeconds, r.megabytes, r.error,
                  r.latency, r.missedDeadlines, r.pacedCalls);
    return std::string(numbers) + "\t" + r.name + "\t" + r.settings;
}

bool parseResultLine(const std::string& line, Result& r)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');)
        fields.push_back(field);
    // A line with any other field count or first word is rejected; the numeric fields are not
    // checked further, so one that strtod cannot read becomes 0.
    if (fields.size() != 12 || fields[0] != "result")
        return false;
    double* numbers[] = {&r.cpuPerAudioSecond, &r.worstCall, &r.p999Call,
                         &r.initSeconds,       &r.megabytes, &r.error};
    for (size_t i = 0; i < 6; ++i)
        *numbers[i] = std::strtod(fields[1 + i].c_str(), nullptr);
    size_t* counts[] = {&r.latency, &r.missedDeadlines, &r.pacedCalls};
    for (size_t i = 0; i < 3; ++i)
        *counts[i] = size_t(std::strtoull(fields[7 + i].c_str(), nullptr, 10));
    r.name = fields[10];
    r.settings = fields[11];
    return true;
}

Workload makeWorkload(double seconds)
{
    Workload w;
    w.response = makeDecayingResponse(seconds, 48000.0, 1);
    // The stream is one second longer than the response, for example 3 s at 48000 Hz: 144000 +
    // 48000 = 192000 samples.
    w.stream = makeStream(w.response.length() + size_t(w.response.sampleRate), 2);
    w.reference = std::make_unique<ExactReference>(w.response, w.stream, 96);
    return w;
}

HostBlocks makeHostBlocks(const std::string& host, size_t length)
{
    // Any host other than "jitter" is read as a fixed block size, so "256" gives calls of 256
    // samples.
    return host == "jitter" ? jitteryHostBlocks(1024, length, 3)
                            : fixedHostBlocks(size_t(std::atoi(host.c_str())), length);
}

LocalSession::LocalSession(const std::function<std::unique_ptr<Contender>()>& make, bool ours,
                           const HostBlocks& hostBlocks, Workload& w, int runs, bool pacedRuns)
    : host(hostBlocks), workload(w), paced(pacedRuns), times(hostBlocks.calls.size(), size_t(runs))
{
    for (size_t n : host.calls)
        audioSamples += n;
    result.ours = ours;
    // The baseline is taken before the contender exists, so the growth includes its construction,
    // its init and its first run.
    const double baseMemory = residentMegabytes();
    const double initStart = wallSeconds();
    contender = make();
    contender->init(workload.response, host.maxBlock);
    result.initSeconds = wallSeconds() - initStart;
    result.name = contender->name();
    result.settings = contender->settings();
    result.latency = contender->latency();
    // Starts at infinity so that the std::min in runOnce keeps the first run's figure.
    result.cpuPerAudioSecond = INFINITY;

    // Anything a contender fails to write shows up as an error.
    for (int c = 0; c < 2; ++c)
    {
        std::fill(workload.stream.outD[c].begin(), workload.stream.outD[c].end(), NAN);
        std::fill(workload.stream.outF[c].begin(), workload.stream.outF[c].end(), NAN);
    }
    runOnce();
    // The error is measured on the first run's output only, shifted by the contender's reported
    // latency.
    result.error = workload.reference->maxRelativeError(workload.stream, contender->singlePrecision(),
                                                        result.latency, audioSamples);
    result.megabytes = residentMegabytes() - baseMemory;
}

void LocalSession::runOnce()
{
    const double audioSeconds = double(audioSamples) / workload.response.sampleRate;
    // A jittery host cuts its period (its largest block) into calls; the period is the deadline.
    const auto period = long(host.maxBlock);
    HostClock clock(workload.response.sampleRate);
    std::unique_ptr<RealtimeScope> priority;
    if (paced)
        priority = std::make_unique<RealtimeScope>();
    const double cpuStart = cpuSeconds();
    clock.start();
    size_t offset = 0;
    for (size_t i = 0; i < host.calls.size(); ++i)
    {
        if (paced)
            clock.waitForCall(long(offset));
        const double start = wallSeconds();
        contender->process(workload.stream, offset, host.calls[i]);
        // runsDone selects the row, so each run fills its own row of `times`.
        times.set(size_t(runsDone), i, wallSeconds() - start);
        if (paced && clock.missed(long(offset), period))
            ++result.missedDeadlines;
        offset += host.calls[i];
    }
    // CPU is process time for all threads, and the least over runs is kept, so a run that met a
    // slow machine counts no more than the best.
    result.cpuPerAudioSecond = std::min(result.cpuPerAudioSecond, (cpuSeconds() - cpuStart) / audioSeconds);
    if (paced)
        result.pacedCalls += host.calls.size();
    ++runsDone;
}

Result LocalSession::finish()
{
    const auto fractions =
        times.fractionsOfBlock(host.calls, workload.response.sampleRate, host.fixed ? 0 : host.maxBlock);
    result.worstCall = maxOf(fractions);
    result.p999Call = quantile(fractions, 0.999);
    return result;
}

} // namespace bench
