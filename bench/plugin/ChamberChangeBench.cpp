/*
 * Times how long parameter changes take to reach all four agents. timeChange records each agent's
 * install count and sets the parameter, optionally as during a drag. It then waits for the
 * preparation to settle and checks that every count has moved. measureChamberChange uses a fresh
 * processor per repetition for a first selection, a switch away and back, and a drag step;
 * measureDragStepAfterIdle times a drag step after the decoded chamber has been let go.
 */
#include "ChamberChangeBench.h"

#include "BenchHost.h"

#include <array>
#include <cstdint>

namespace pluginbench
{
namespace
{
constexpr int blockSize = 512;

using InstallCounts = std::array<std::uint64_t, 4>;

InstallCounts installCounts(BenchProcessor& p)
{
    InstallCounts counts;
    for (size_t k = 0; k < counts.size(); ++k)
        counts[k] = p.get().getAgent(k / 2, k % 2)->getInstallCount();
    return counts;
}

// A new installation in every agent means the pass ran to its hand-over.
bool everyAgentReplaced(BenchProcessor& p, const InstallCounts& before)
{
    const auto after = installCounts(p);
    for (size_t k = 0; k < after.size(); ++k)
        if (after[k] == before[k])
            return false;
    return p.allAgentsInstalled();
}

double timeChange(BenchProcessor& p, const char* id, float value, bool quick, bool& installed)
{
    const auto before = installCounts(p);
    // The drag flag is set only around this change and cleared after settling, so later changes
    // are not taken as quick.
    p.get().sliderDragInProgress = quick;
    const double start = wallSeconds();
    p.set(id, value);
    const bool settled = p.settle();
    const double elapsed = wallSeconds() - start;
    p.get().sliderDragInProgress = false;
    // Accumulates: once false, the flag stays false for every later call.
    installed = installed && settled && everyAgentReplaced(p, before);
    return elapsed;
}
} // namespace

ChangeTimes measureChamberChange(const ChangeCase& c, int parkingChamber, int repetitions)
{
    ChangeTimes times;
    for (int r = 0; r < repetitions; ++r)
    {
        BenchProcessor p;
        p.set("stretch", c.stretch);
        p.set("chamber", static_cast<float>(parkingChamber));
        p.prepare(c.rate, blockSize);
        // A failed initial settle also clears allInstalled.
        times.allInstalled = p.settle() && times.allInstalled;

        const auto chamber = static_cast<float>(c.chamber);
        times.firstSelection.push_back(timeChange(p, "chamber", chamber, c.quick, times.allInstalled));

        // The switch to the parking chamber reports into its own flag and its time is dropped, so
        // it affects no result.
        bool parked = true;
        timeChange(p, "chamber", static_cast<float>(parkingChamber), false, parked);
        times.cachedSelection.push_back(timeChange(p, "chamber", chamber, c.quick, times.allInstalled));

        if (c.quick)
        {
            // One step of a drag: a small move of stretch, staying in range.
            const float dragged = c.stretch > 1.5f ? c.stretch - 0.05f : c.stretch + 0.05f;
            times.dragStep.push_back(timeChange(p, "stretch", dragged, true, times.allInstalled));
        }
    }
    return times;
}

std::vector<double> measureDragStepAfterIdle(const ChangeCase& c, int repetitions)
{
    std::vector<double> steps;
    for (int r = 0; r < repetitions; ++r)
    {
        BenchProcessor p;
        p.set("stretch", c.stretch);
        p.set("chamber", static_cast<float>(c.chamber));
        p.prepare(c.rate, blockSize);
        p.settle();
        // The drag step then has to decode the chamber again; results of both waits are not
        // checked.
        p.waitUntilTheChamberIsLetGo();
        const float dragged = c.stretch > 1.5f ? c.stretch - 0.05f : c.stretch + 0.05f;
        bool installed = true;
        steps.push_back(timeChange(p, "stretch", dragged, true, installed));
    }
    return steps;
}

} // namespace pluginbench
