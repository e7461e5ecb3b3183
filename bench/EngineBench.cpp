// corvalune_engine_bench: this engine against juce::dsp::Convolution, zita-convolver and a plain
// FFTW3 uniformly partitioned convolver on true-stereo reverberation workloads, and (--fft) our
// FFT against FFTW's. Unpaced: calls follow each other as fast as they run.

#include "Contender.h"
#include "FFTBench.h"
#include "Measure.h"
#include "Workload.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace
{
using namespace bench;

struct Options
{
    int runs = 3;
    std::vector<double> seconds{3.0, 6.0, 10.0};
    std::vector<std::string> hosts{"64", "256", "512", "1024", "jitter"};
    std::vector<std::string> contenders{"corvalune", "juce", "zita", "fftw"};
    int juceHead = 4096;
    bool fft = false;
    int fftRounds = 200;
};

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        items.push_back(item);
    return items;
}

void usage()
{
    std::puts("corvalune_engine_bench [--runs N] [--seconds 3,6,10] [--hosts 64,256,512,1024,jitter]\n"
              "                       [--contenders corvalune,juce,zita,fftw] [--juce-head N]\n"
              "corvalune_engine_bench --fft [--rounds N]");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--runs")
            o.runs = std::max(1, std::atoi(next().c_str()));
        else if (arg == "--seconds")
        {
            o.seconds.clear();
            for (const auto& s : splitList(next()))
                o.seconds.push_back(std::atof(s.c_str()));
        }
        else if (arg == "--hosts")
            o.hosts = splitList(next());
        else if (arg == "--contenders")
            o.contenders = splitList(next());
        else if (arg == "--juce-head")
            o.juceHead = std::atoi(next().c_str());
        else if (arg == "--fft")
            o.fft = true;
        else if (arg == "--rounds")
            o.fftRounds = std::max(1, std::atoi(next().c_str()));
        else
            return false;
    }
    return true;
}

std::unique_ptr<Contender> makeContender(const std::string& key, const HostBlocks& host, const Options& o)
{
    if (key == "corvalune")
        return makeCorvaluneContender();
    if (key == "juce")
        return makeJuceContender(o.juceHead);
    if (key == "zita")
        return makeZitaContender(host.fixed);
    if (key == "fftw")
        return makeFftwContender(host.fixed);
    return nullptr;
}

struct Result
{
    std::string name, settings;
    bool ours = false;
    double cpuPerAudioSecond = 0, worstCall = 0, p999Call = 0, initSeconds = 0, megabytes = 0, error = 0;
    size_t latency = 0;
};

Result measure(const std::string& key, const HostBlocks& host, const TrueStereoResponse& response,
               StereoStream& stream, const ExactReference& reference, const Options& o)
{
    Result result;
    result.ours = key == "corvalune";
    const double baseMemory = residentMegabytes();
    const double initStart = wallSeconds();
    auto contender = makeContender(key, host, o);
    contender->init(response, host.maxBlock);
    result.initSeconds = wallSeconds() - initStart;
    result.name = contender->name();
    result.settings = contender->settings();
    result.latency = contender->latency();

    size_t audioSamples = 0;
    for (size_t n : host.calls)
        audioSamples += n;
    const double audioSeconds = double(audioSamples) / response.sampleRate;

    // Anything a contender fails to write shows up as an error.
    for (int c = 0; c < 2; ++c)
    {
        std::fill(stream.outD[c].begin(), stream.outD[c].end(), NAN);
        std::fill(stream.outF[c].begin(), stream.outF[c].end(), NAN);
    }
    CallTimes times(host.calls.size(), size_t(o.runs));
    result.cpuPerAudioSecond = INFINITY;
    for (int run = 0; run < o.runs; ++run)
    {
        const double cpuStart = cpuSeconds();
        size_t offset = 0;
        for (size_t i = 0; i < host.calls.size(); ++i)
        {
            const double start = wallSeconds();
            contender->process(stream, offset, host.calls[i]);
            times.set(size_t(run), i, wallSeconds() - start);
            offset += host.calls[i];
        }
        result.cpuPerAudioSecond =
            std::min(result.cpuPerAudioSecond, (cpuSeconds() - cpuStart) / audioSeconds);
        if (run == 0)
        {
            result.error = reference.maxRelativeError(stream, contender->singlePrecision(), result.latency,
                                                      audioSamples);
            result.megabytes = residentMegabytes() - baseMemory;
        }
    }
    // A jittery host cuts its period (its largest block) into calls; the period is the deadline.
    const auto fractions =
        times.fractionsOfBlock(host.calls, response.sampleRate, host.fixed ? 0 : host.maxBlock);
    result.worstCall = maxOf(fractions);
    result.p999Call = quantile(fractions, 0.999);
    return result;
}

void printTable(const std::string& title, const std::vector<Result>& results)
{
    double bestPeerCpu = INFINITY, bestPeerWorst = INFINITY;
    for (const auto& r : results)
        if (!r.ours)
        {
            bestPeerCpu = std::min(bestPeerCpu, r.cpuPerAudioSecond);
            bestPeerWorst = std::min(bestPeerWorst, r.worstCall);
        }
    std::printf("\n### %s\n\n", title.c_str());
    std::printf("| contender | CPU s / audio s | vs best peer | worst call / block | vs best peer | p99.9 "
                "call / block "
                "| latency | init s | memory MB | max rel. error |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& r : results)
        std::printf("| %s | %.4f | %.2f | %.3f | %.2f | %.3f | %zu | %.3f | %.1f | %.1e |\n", r.name.c_str(),
                    r.cpuPerAudioSecond, r.cpuPerAudioSecond / bestPeerCpu, r.worstCall,
                    r.worstCall / bestPeerWorst, r.p999Call, r.latency, r.initSeconds, r.megabytes, r.error);
    std::fflush(stdout);
}

int runEngineComparison(const Options& o)
{
    const double sampleRate = 48000.0;
    std::printf(
        "Unpaced runs; %d runs per contender and workload. CPU: the least over the runs of process CPU\n"
        "time (all threads) per second of audio. Calls: per call the least over the runs, as a fraction of\n"
        "the call's own audio duration (for the jittery host: of its period, 1024 samples); then the\n"
        "maximum and the 99.9th percentile over the calls.\n"
        "Memory: growth of the resident set from before init to after the first run. Error: against a\n"
        "long double direct convolution at 96 positions, relative to the largest exact output value.\n",
        o.runs);
    std::vector<std::string> settingsSeen;
    for (double seconds : o.seconds)
    {
        const auto response = makeDecayingResponse(seconds, sampleRate, 1);
        const size_t length = response.length() + size_t(sampleRate);
        auto stream = makeStream(length, 2);
        const ExactReference reference(response, stream, 96);
        for (const auto& host : o.hosts)
        {
            const HostBlocks blocks = host == "jitter"
                                          ? jitteryHostBlocks(1024, length, 3)
                                          : fixedHostBlocks(size_t(std::atoi(host.c_str())), length);
            std::vector<Result> results;
            for (const auto& key : o.contenders)
            {
                results.push_back(measure(key, blocks, response, stream, reference, o));
                const std::string line = results.back().name + ": " + results.back().settings;
                if (std::find(settingsSeen.begin(), settingsSeen.end(), line) == settingsSeen.end())
                    settingsSeen.push_back(line);
            }
            char title[128];
            std::snprintf(title, sizeof title, "%.0f s response, host blocks %s", seconds,
                          blocks.name.c_str());
            printTable(title, results);
        }
    }
    std::printf("\nSettings:\n");
    for (const auto& line : settingsSeen)
        std::printf("- %s\n", line.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        usage();
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    if (options.fft)
    {
        bench::runFftComparison(options.fftRounds);
        return 0;
    }
    return runEngineComparison(options);
}
