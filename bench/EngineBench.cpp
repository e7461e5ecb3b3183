// corvalune_engine_bench: this engine against juce::dsp::Convolution (on JUCE's own FFT and, in a
// child process, on FFTW), zita-convolver and a plain FFTW3 uniformly partitioned convolver on
// true-stereo reverberation workloads, and (--fft) our FFT against FFTW's. Unpaced by default:
// calls follow each other as fast as they run; --paced or --competitors N issue every call at its
// host period and count the calls that miss their deadline.

#include "ChildSession.h"
#include "Competitors.h"
#include "Contender.h"
#include "ContenderRun.h"
#include "FFTBench.h"
#include "JuceFftEngine.h"
#include "Pacing.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace
{
using namespace bench;

// The child program for the juce-fftw row, looked up beside this executable.
const char* const childExecutable = "corvalune_engine_bench_juce_fftw";

struct Options
{
    int runs = 3;
    std::vector<double> seconds{3.0, 6.0, 10.0, 20.0};
    std::vector<std::string> hosts{"64", "128", "256", "512", "1024", "jitter"};
    std::vector<std::string> contenders{"corvalune", "juce", "juce-fftw", "zita", "fftw"};
    // Any positive --juce-head overrides the per-workload head from juceHeadFor.
    int juceHead = 0; // 0: about sqrt(response length x host block)
    int competitors = 0;
    bool paced = false;
    bool fft = false;
    int fftRounds = 200;
};

// An empty text gives an empty list, which parse then rejects for --seconds, --hosts and
// --contenders.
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
    std::puts("corvalune_engine_bench [--runs N] [--seconds 3,6,10,20] [--hosts 64,128,256,512,1024,jitter]\n"
              "                       [--contenders corvalune,juce,juce-fftw,zita,fftw] [--juce-head N]\n"
              "                       [--paced] [--competitors N]\n"
              "corvalune_engine_bench --fft [--rounds N]");
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A flag at the end of the command line gets an empty value; atoi reads that as 0, so
        // --runs and --rounds fall back to 1 and --juce-head and --competitors to 0.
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
            o.juceHead = std::max(0, std::atoi(next().c_str()));
        else if (arg == "--competitors")
            o.competitors = std::max(0, std::atoi(next().c_str()));
        else if (arg == "--paced")
            o.paced = true;
        else if (arg == "--fft")
            o.fft = true;
        else if (arg == "--rounds")
            o.fftRounds = std::max(1, std::atoi(next().c_str()));
        else
            return false;
    }
    // Unknown contender keys and non-positive fixed host blocks fail here, before any work starts,
    // so usage is printed instead.
    const std::vector<std::string> known{"corvalune", "juce", "juce-fftw", "zita", "fftw"};
    for (const auto& key : o.contenders)
        if (std::find(known.begin(), known.end(), key) == known.end())
            return false;
    for (const auto& host : o.hosts)
        if (host != "jitter" && std::atoi(host.c_str()) <= 0)
            return false;
    return !o.contenders.empty() && !o.seconds.empty() && !o.hosts.empty();
}

struct Case
{
    double seconds;
    std::string host;
};

std::unique_ptr<ContenderSession> startSession(const std::string& key, const std::string& hostName,
                                               const HostBlocks& host, double seconds, Workload& workload,
                                               const Options& o, bool paced, const std::string& juceFft)
{
    // The head is worked out for every key, although only the JUCE rows use it.
    const int head = o.juceHead > 0 ? o.juceHead : juceHeadFor(workload.response.length(), host.maxBlock);
    if (key == "juce-fftw")
    {
        std::vector<std::string> arguments{
            "--seconds", std::to_string(seconds), "--host", hostName,
            "--head",    std::to_string(head),    "--runs", std::to_string(o.runs)};
        if (paced)
            arguments.push_back("--paced");
        return std::make_unique<ChildSession>(siblingExecutable(childExecutable), arguments);
    }
    std::function<std::unique_ptr<Contender>()> make;
    if (key == "corvalune")
        make = [] { return makeCorvaluneContender(); };
    else if (key == "juce")
        make = [head, juceFft] { return makeJuceContender(head, juceFft); };
    else if (key == "zita")
        make = [&host] { return makeZitaContender(host.maxBlock, host.fixed); };
    else
        make = [&host] { return makeFftwContender(host.fixed); };
    // Only the corvalune row is marked as ours, which keeps it out of the best-peer figures.
    return std::make_unique<LocalSession>(make, key == "corvalune", host, workload, o.runs, paced);
}

void printTable(const std::string& title, const std::vector<Result>& results)
{
    // If every row is ours, both bests stay infinite and each ratio prints as 0.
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

void printMissedDeadlines(const Options& o, const std::vector<std::string>& titles,
                          const std::vector<std::vector<Result>>& results)
{
    std::printf("\n### Missed deadlines, paced, %d competing CPU-bound processes\n\n", o.competitors);
    std::printf("Calls that ended after their deadline, over %d run(s), of the calls issued.\n\n| workload |",
                o.runs);
    // Columns come from the first workload's results; every workload runs the same contenders in
    // the same order, so the columns line up.
    for (const auto& r : results.front())
        std::printf(" %s |", r.name.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < results.front().size(); ++i)
        std::printf("---:|");
    std::printf("\n");
    for (size_t w = 0; w < results.size(); ++w)
    {
        std::printf("| %s |", titles[w].c_str());
        for (const auto& r : results[w])
            std::printf(" %zu of %zu |", r.missedDeadlines, r.pacedCalls);
        std::printf("\n");
    }
    std::fflush(stdout);
}

int runEngineComparison(const Options& o)
{
    // Competitors force pacing, since missed deadlines are only counted on paced runs.
    const bool paced = o.paced || o.competitors > 0;
    const std::string juceFft = juceFftRunsOnFftw() ? "FFTW" : "JUCE's FFT";
    std::printf(
        "%s runs; %d runs per contender and workload, interleaved. CPU: the least over the runs of process\n"
        "CPU time (all threads) per second of audio. Calls: per call the least over the runs, as a fraction\n"
        "of the call's own audio duration (for the jittery host: of its period, 1024 samples); then the\n"
        "maximum and the 99.9th percentile over the calls.\n"
        "Memory: growth of the resident set from before init to after the first run. Error: against a\n"
        "long double direct convolution at 96 positions, relative to the largest exact output value.\n"
        "juce::dsp::FFT in this process: %s. The FFTW row runs in %s, which first checks that\n"
        "juce::dsp::FFT there equals FFTW's own r2c transform bit for bit.\n",
        paced ? "Paced" : "Unpaced", o.runs, juceFft.c_str(), childExecutable);
    if (paced)
    {
        // A short-lived scope only to find out whether real-time priority is granted, for the
        // header line.
        const RealtimeScope probe;
        std::printf("Paced: every call issued at its host period, on a thread at %s.\n",
                    probe.granted ? "real-time priority (SCHED_FIFO 70)"
                                  : "ordinary priority (SCHED_FIFO refused)");
    }
    // Built before the first workload, so the competing processes load the machine for every run,
    // and removed when the function returns.
    const Competitors competitors(o.competitors);
    if (o.competitors > 0)
        std::printf("Competing: %d CPU-bound processes (yes > /dev/null) at ordinary priority.\n",
                    competitors.running());
    std::fflush(stdout);

    std::vector<std::string> settingsSeen, titles;
    std::vector<std::vector<Result>> allResults;
    for (double seconds : o.seconds)
    {
        // One workload per response length is shared by all hosts and all local contenders; the
        // constructors and runs refill its output buffers.
        auto workload = makeWorkload(seconds);
        for (const auto& host : o.hosts)
        {
            // Host blocks cover the whole input stream.
            const HostBlocks blocks = makeHostBlocks(host, workload.stream.inF[0].size());
            std::vector<std::unique_ptr<ContenderSession>> sessions;
            for (const auto& key : o.contenders)
                sessions.push_back(startSession(key, host, blocks, seconds, workload, o, paced, juceFft));
            // Counting from 1, because each session's constructor has already done the first run.
            // Each pass runs every contender once in turn, which interleaves the runs.
            for (int run = 1; run < o.runs; ++run)
                for (auto& session : sessions)
                    session->runOnce();
            std::vector<Result> results;
            for (auto& session : sessions)
            {
                results.push_back(session->finish());
                // Each distinct name-and-settings line is listed once in the settings at the end,
                // in the order first seen.
                const std::string line = results.back().name + ": " + results.back().settings;
                if (std::find(settingsSeen.begin(), settingsSeen.end(), line) == settingsSeen.end())
                    settingsSeen.push_back(line);
            }
            // Destroying the sessions here ends and reaps any child before the next workload
            // starts its own.
            sessions.clear();
            char title[128];
            std::snprintf(title, sizeof title, "%g s response, host blocks %s", seconds, blocks.name.c_str());
            printTable(title, results);
            titles.push_back(title);
            allResults.push_back(std::move(results));
        }
    }
    std::printf("\nSettings:\n");
    for (const auto& line : settingsSeen)
        std::printf("- %s\n", line.c_str());
    if (paced)
        printMissedDeadlines(o, titles, allResults);
    return 0;
}

} // namespace

// Exit status: 2 for bad arguments, 1 when an exception stops the comparison, 0 otherwise.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        usage();
        return 2;
    }
    // A child contender that dies must not take the whole run with it unexplained.
    std::signal(SIGPIPE, SIG_IGN);
    // JUCE stays initialised for the rest of main, covering both the FFT comparison and the engine
    // comparison.
    juce::ScopedJuceInitialiser_GUI juce;
    if (options.fft)
    {
        bench::runFftComparison(options.fftRounds);
        return 0;
    }
    try
    {
        return runEngineComparison(options);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "corvalune_engine_bench: %s\n", e.what());
        return 1;
    }
}
