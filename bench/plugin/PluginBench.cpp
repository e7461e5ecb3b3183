// The plug-in in process: how long a chamber change takes to land, what the
// audio path costs, and what each chamber holds in memory.
//
//   corvalune_plugin_bench [--repetitions N] [--audio-seconds S] [--only change|load|memory|offline]

#include "AudioLoadBench.h"
#include "BenchHost.h"
#include "ChamberChangeBench.h"
#include "MemoryBench.h"
#include "OfflineBounceBench.h"

#include "plugin/ParameterIds.h"
#include "preparation/IRCalculation.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>

using namespace pluginbench;

namespace
{
// Pass thresholds: a high-quality chamber change must land within 0.5 s, and a quick-mode rebuild
// within 0.1 s.
constexpr double changeTargetSeconds = 0.5;
constexpr double quickTargetSeconds = 0.1;
// The audio-load section always uses this index, whatever the measured tail ranking, because that
// ranking exists only when the memory pass runs.
constexpr int longestChamberByName = 9; // "Digital Buddha", the load case

struct Options
{
    int repetitions = 3;
    double audioSeconds = 20.0;
    std::string only; // "change", "load", "memory" or "offline"; empty runs them all
};

// Reads flags as name/value pairs. A trailing flag with no value, or an unknown name, is skipped.
// atoi and atof give 0 for a non-number, which the floors lift to 1 repetition or 1 s.
Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--repetitions") == 0)
            options.repetitions = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--audio-seconds") == 0)
            options.audioSeconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            options.only = argv[i + 1];
    }
    return options;
}

std::string loadAverage()
{
    // Linux's 1, 5 and 15 minute load averages. Where the file cannot be read, the three fields
    // stay empty.
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

const char* passOrFail(bool pass)
{
    return pass ? "PASS" : "FAIL";
}

std::string chamberName(int chamber)
{
    // No bounds check: chamber must be a valid index into the name list.
    return ParameterIds::chamberNames()[chamber].toStdString();
}

using CaseKey = std::tuple<double, float, bool, int>;

// Results by (rate, stretch, quick, chamber); each case measured once.
class ChangeTable
{
public:
    // byLength must hold at least two chambers, because parkingFor reads its first two entries.
    ChangeTable(std::vector<int> chambersShortestFirst, int repetitions)
        : byLength(std::move(chambersShortestFirst)), reps(repetitions)
    {
    }

    // Measures a case the first time it is asked for and returns the stored result afterwards. The
    // change matrix and the target table therefore share the stretch-1 cases they both need. The
    // returned reference stays valid because std::map never moves existing nodes on insert.
    const ChangeTimes& get(double rate, float stretch, bool quick, int chamber)
    {
        const CaseKey key{rate, stretch, quick, chamber};
        auto found = results.find(key);
        if (found == results.end())
        {
            ChangeCase c{rate, stretch, quick, chamber};
            found = results.emplace(key, measureChamberChange(c, parkingFor(chamber), reps)).first;
            // Folded in only on a fresh measurement; a case found in the map was already counted.
            allInstalled = allInstalled && found->second.allInstalled;
        }
        return found->second;
    }

    bool everyChangeInstalled() const { return allInstalled; }

private:
    // The cheapest other chamber to switch away to between measurements.
    int parkingFor(int chamber) const { return byLength[0] == chamber ? byLength[1] : byLength[0]; }

    std::vector<int> byLength;
    int reps;
    std::map<CaseKey, ChangeTimes> results;
    // Starts true, so a table that measured nothing reports every change installed.
    bool allInstalled = true;
};

void printMemory(const MemoryReport& report)
{
    std::printf(
        "\n3. Resident memory, one processor at 48 kHz / 512, stretch 1, chambers selected in turn\n");
    std::printf("   before any processor %.1f MB; empty processor (constructed, not prepared) %.1f MB\n",
                report.beforeProcessorMb, report.emptyProcessorMb);
    std::printf("   %-26s %8s %10s %12s %12s %10s %12s %10s\n", "chamber", "tail s", "VmRSS MB", "over empty",
                "alone VmRSS", "alone heap", "idle VmRSS", "idle heap");
    for (const auto& m : report.chambers)
        std::printf("   %d %-24s %8.2f %10.1f %12.1f %12.1f %10.1f %12.1f %10.1f\n", m.chamber,
                    chamberName(m.chamber).c_str(), m.tailSeconds, m.residentMb, m.overEmptyMb,
                    m.aloneOverEmptyMb, m.aloneHeapMb, m.aloneIdleOverEmptyMb, m.aloneIdleHeapMb);
    std::printf(
        "   'over empty': the processor after selecting chambers 0 .. n in turn, over itself unprepared.\n"
        "   'alone': a fresh processor that only ever selected that chamber, over itself unprepared\n"
        "   (VmRSS, and its growth in live heap allocations with the decoded chambers, which have pages\n"
        "   of their own); 'idle': the same once it has let go of\n"
        "   the decoded chamber, %.1f s after its last preparation.\n",
        IRCalculation::defaultChamberHoldMs / 1000.0);

    const auto printInstances = [](const char* title, const InstancesMemory& m)
    {
        std::string chambers;
        for (const int chamber : m.chambers)
            chambers += (chambers.empty() ? "" : ", ") + std::to_string(chamber);
        // At least 1, so the per-processor figure never divides by zero when no chambers are
        // listed.
        const auto count = static_cast<double>(std::max<size_t>(1, m.chambers.size()));
        std::printf("   %s (chambers %s):\n      VmRSS %.1f MB over none, %.1f MB per processor, unprepared "
                    "%.1f MB;\n      heap %.1f MB, of which decoded chambers %.1f MB;\n      idle: VmRSS "
                    "%.1f MB over none, heap %.1f MB\n",
                    title, chambers.c_str(), m.overNoneMb, m.overNoneMb / count, m.emptyProcessorsMb,
                    m.heapMb, m.decodedChambersMb, m.idleOverNoneMb, m.idleHeapMb);
    };
    std::printf("\n   %zu processors alive at once, prepared one after the other\n",
                report.eachOnItsOwn.chambers.size());
    printInstances("each on its own chamber", report.eachOnItsOwn);
    printInstances("all on the longest chamber", report.allOnOne);
}

// Chamber indices, shortest installed response first.
std::vector<int> byTailLength(const MemoryReport& report)
{
    std::vector<int> order;
    for (const auto& m : report.chambers)
        order.push_back(m.chamber);
    // Indexing report.chambers by chamber number assumes entry i holds chamber i. stable_sort
    // keeps equal tails in index order, so a tie ranks the lower chamber first.
    std::stable_sort(
        order.begin(), order.end(),
        [&](int a, int b)
        { return report.chambers[size_t(a)].tailSeconds < report.chambers[size_t(b)].tailSeconds; });
    return order;
}

void printChangeMatrix(ChangeTable& table, int shortest, int longest)
{
    std::printf("\n1. Chamber change to four installed convolvers, median seconds, block 512\n");
    std::printf("   %-24s %7s %7s %-7s %10s %10s %10s\n", "chamber", "kHz", "stretch", "mode", "first",
                "cached", "drag step");
    // 16 cases: 2 chambers × 2 rates × 2 stretches × 2 modes. When shortest and longest are the
    // same chamber, the second half is only looked up again.
    for (const int chamber : {shortest, longest})
        for (const double rate : {44100.0, 48000.0})
            for (const float stretch : {1.0f, 2.0f})
                for (const bool quick : {false, true})
                {
                    const auto& t = table.get(rate, stretch, quick, chamber);
                    // The drag-step column is filled only for quick-mode rows; high-quality rows
                    // show a dash.
                    char drag[16] = "-";
                    if (quick)
                        std::snprintf(drag, sizeof(drag), "%.3f", median(t.dragStep));
                    std::printf("   %-24s %7.1f %7.1f %-7s %10.3f %10.3f %10s\n",
                                chamberName(chamber).c_str(), rate / 1000.0, static_cast<double>(stretch),
                                quick ? "quick" : "high", median(t.firstSelection), median(t.cachedSelection),
                                drag);
                }
    std::printf("   first: the chamber's files decoded; cached: re-selected after another chamber;\n"
                "   drag step: stretch moved by 0.05 while dragging, on the cached chamber.\n");
}

void printTargets(ChangeTable& table, int chambers, const MemoryReport& memory)
{
    std::printf("\n   Targets, every chamber at stretch 1, median seconds\n");
    std::printf("   %-26s %7s %10s %10s %12s %12s\n", "chamber", "kHz", "high first", "high cached",
                "quick cached", "quick drag");
    // Each worst starts at 0, below any duration, so the first measured value replaces it.
    double worstFirst = 0.0, worstCached = 0.0, worstQuick = 0.0;
    for (int chamber = 0; chamber < chambers; ++chamber)
        for (const double rate : {44100.0, 48000.0})
        {
            const auto& high = table.get(rate, 1.0f, false, chamber);
            const auto& quick = table.get(rate, 1.0f, true, chamber);
            const double first = median(high.firstSelection);
            const double cached = median(high.cachedSelection);
            const double quickCached = median(quick.cachedSelection);
            const double quickDrag = median(quick.dragStep);
            worstFirst = std::max(worstFirst, first);
            worstCached = std::max(worstCached, cached);
            // Quick mode has one target covering both the cached re-selection and the drag step,
            // so the larger of the two counts.
            worstQuick = std::max({worstQuick, quickCached, quickDrag});
            std::printf("   %d %-24s %7.1f %10.3f %10.3f %12.3f %12.3f\n", chamber,
                        chamberName(chamber).c_str(), rate / 1000.0, first, cached, quickCached, quickDrag);
        }
    // Taken from the memory pass, not the change table: this is each chamber's first decoding
    // anywhere in the process, which the change table's fresh processors never see.
    double worstFirstInProcess = 0.0;
    for (const auto& m : memory.chambers)
        worstFirstInProcess = std::max(worstFirstInProcess, m.firstDecodingSeconds);
    std::printf("   chamber change < %.1f s, first decoding in the process:    worst %.3f s  %s\n",
                changeTargetSeconds, worstFirstInProcess,
                passOrFail(worstFirstInProcess < changeTargetSeconds));
    std::printf("   chamber change < %.1f s, high quality, first selection: worst %.3f s  %s\n",
                changeTargetSeconds, worstFirst, passOrFail(worstFirst < changeTargetSeconds));
    std::printf("   chamber change < %.1f s, high quality, cached:          worst %.3f s  %s\n",
                changeTargetSeconds, worstCached, passOrFail(worstCached < changeTargetSeconds));
    std::printf("   quick-mode rebuild < %.1f s (cached chamber):           worst %.3f s  %s\n",
                quickTargetSeconds, worstQuick, passOrFail(worstQuick < quickTargetSeconds));
    std::printf("   every change installed all four agents: %s\n", passOrFail(table.everyChangeInstalled()));
    std::printf("   first decoding in the process: 48 kHz / 512, stretch 1, the chamber's loudness measured\n"
                "   (chamber 0 with the processor's first preparation); first selection: decoded again by a\n"
                "   fresh processor, with the measure the process keeps.\n");
}

// Three repetitions per case, fixed whatever --repetitions says. Four cases: two rates × two
// stretches, all on the longest chamber in quick mode.
void printDragAfterIdle(int longest)
{
    std::printf(
        "\n   Drag step after the processor let go of its chamber (idle %.1f s), \"%s\", median seconds\n",
        IRCalculation::defaultChamberHoldMs / 1000.0, chamberName(longest).c_str());
    double worst = 0.0;
    for (const double rate : {44100.0, 48000.0})
        for (const float stretch : {1.0f, 2.0f})
        {
            const auto steps = measureDragStepAfterIdle(ChangeCase{rate, stretch, true, longest}, 3);
            worst = std::max(worst, median(steps));
            std::printf("   %7.1f kHz, stretch %.1f: %.3f\n", rate / 1000.0, static_cast<double>(stretch),
                        median(steps));
        }
    std::printf("   quick-mode rebuild < %.1f s, decoding again:             worst %.3f s  %s\n",
                quickTargetSeconds, worst, passOrFail(worst < quickTargetSeconds));
}

void printLoad(const Options& options)
{
    std::printf(
        "\n2. Audio path, \"%s\", stretch 2, 48 kHz, stereo, double, real-time mode, %.0f s of audio\n",
        chamberName(longestChamberByName).c_str(), options.audioSeconds);
    std::printf("   %6s %-13s %10s %11s %8s %8s %6s %9s %9s\n", "block", "calls", "CPU s/s", "worst block",
                "99.9 %", "median", "late", "overruns", "at tail");
    // Four runs: blocks of 64 and of 512, each either paced at the host period or called back to
    // back.
    for (const int blockSize : {64, 512})
        for (const bool paced : {true, false})
        {
            LoadCase c;
            c.blockSize = blockSize;
            c.chamber = longestChamberByName;
            c.audioSeconds = options.audioSeconds;
            c.paced = paced;
            const auto r = measureAudioLoad(c);
            // The two trailing notes appear only when the run fell back to normal priority or the
            // convolvers were not installed.
            std::printf("   %6d %-13s %10.4f %9.4f %11.3f %8.3f %8.4f %6ld %9ld %9ld%s%s\n", blockSize,
                        paced ? "host period" : "back to back", r.cpuPerAudioSecond, r.wallPerAudioSecond,
                        r.worstBlock, r.p999Block, r.medianBlock, r.lateBlocks, r.overruns,
                        r.overrunsAtTailBoundary, r.realtimeThread ? "" : "  (normal priority)",
                        r.installed ? "" : "  (convolvers missing)");
        }
    std::printf("   block columns: call time as a fraction of the block's duration; late: paced calls that\n"
                "   began after their period had started because an earlier call overran; overruns: calls\n"
                "   longer than their block; at tail: those that end a tail block, where the audio thread\n"
                "   waits for the previous tail step.\n");
}
void printOfflineBounces()
{
    std::printf(
        "\nOffline bounce, 10 s of audio at 48 kHz in blocks of 512, one parameter automated on every "
        "block\n");
    std::printf("   %-9s %-28s %10s %14s %13s\n", "automated", "chamber", "wall s", "x real time",
                "preparations");
    // Each bounce keeps BounceCase's defaults apart from the automated parameter. It passes when
    // it runs at least as fast as real time.
    for (const char* automated : {"stretch", "predelay", "chamber"})
    {
        BounceCase c;
        c.automated = automated;
        const auto r = measureOfflineBounce(c);
        // With the chamber automated, the bounce steps through all ten indices, so no single
        // chamber name applies.
        std::printf("   %-9s %-28s %10.2f %14.2f %13d  %s\n", automated,
                    std::strcmp(automated, "chamber") == 0 ? "all ten in turn"
                                                           : chamberName(c.chamber).c_str(),
                    r.wallSeconds, r.speed, r.preparations, passOrFail(r.speed >= 1.0));
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Brings up JUCE's GUI runtime for the whole of main, before any processor is made, and shuts
    // it down on return.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto options = parseOptions(argc, argv);

    std::printf("Corvalune plug-in bench: %u hardware threads, load average %s, %d repetitions\n",
                std::thread::hardware_concurrency(), loadAverage().c_str(), options.repetitions);

    // Every section runs when --only is absent; otherwise only the named one does. An unknown name
    // matches nothing, so only the header and the load averages print.
    const auto runs = [&](const char* section) { return options.only.empty() || options.only == section; };

    // The memory pass also ranks the chambers by length for the change section.
    const int chambers = ParameterIds::chamberNames().size();
    // The change section needs the memory report for its tail ranking and its first-decoding
    // times, so memory is measured even when only change is printed.
    const bool needMemory = runs("memory") || runs("change");
    // Skipped sections get an empty report; nothing reads it when neither memory nor change runs.
    const auto memory = needMemory ? measureMemory(chambers) : MemoryReport{};

    if (runs("change"))
    {
        const auto byLength = byTailLength(memory);
        // With a non-empty report, front is the shortest tail and back the longest; with equal
        // tails, the lower index ranks first.
        const int shortest = byLength.front();
        const int longest = byLength.back();
        std::printf("   shortest chamber: %s, longest: %s\n", chamberName(shortest).c_str(),
                    chamberName(longest).c_str());
        ChangeTable table(byLength, options.repetitions);
        printChangeMatrix(table, shortest, longest);
        // Covers every chamber at stretch 1 and reuses the matrix's measurements where they
        // overlap.
        printTargets(table, chambers, memory);
        printDragAfterIdle(longest);
    }
    if (runs("load"))
        printLoad(options);
    if (runs("memory"))
        printMemory(memory);
    if (runs("offline"))
        printOfflineBounces();
    // A second reading shows whether the machine got busier while the bench ran.
    std::printf("\nload average at the end %s\n", loadAverage().c_str());
    return 0;
}
