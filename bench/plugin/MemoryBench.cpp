/*
 * Measures the memory a processor holds per chamber and across several instances. measureMemory
 * walks one processor through each chamber, recording the time to settle and resident memory. It
 * then measures each chamber alone on a fresh processor, before and after the decoded chamber is
 * let go. Finally it loads up to eight instances, once on the longest-tailed distinct chambers and
 * once all on the longest. Every figure is a difference from a reading taken beforehand; heap
 * figures add the chamber cache, whose pages lie outside the heap.
 */
#include "MemoryBench.h"

#include "BenchHost.h"

#include "preparation/IRCalculation.h"

#include <algorithm>
#include <memory>

namespace pluginbench
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr size_t instanceCount = 8;

// Audio through every partition once, so that the convolvers' buffers are in use (memory
// that was allocated but never written is not resident), then a second more.
void playThroughTheTail(BenchProcessor& p)
{
    // The tail length plus one second, in whole blocks.
    const double seconds = p.get().getTailLengthSeconds() + 1.0;
    juce::AudioBuffer<double> block(2, blockSize);
    juce::MidiBuffer midi;
    for (double played = 0.0; played < seconds; played += blockSize / rate)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.getWritePointer(ch)[0] = 0.5; // one impulse per block keeps every stage busy
        p.get().processBlock(block, midi);
        block.clear();
    }
}

// Live heap allocations plus the decoded chambers, which live in pages mapped for them alone
// (outside the heap), as held by the cache that `p` shares with every processor of the process.
double allocatedMegabytes(BenchProcessor& p)
{
    const auto chambers = p.get().getPreparation()->getChamberCache().getByteSize();
    return heapMegabytes() + static_cast<double>(chambers) / (1024.0 * 1024.0);
}

InstancesMemory measureInstances(const std::vector<int>& chambers)
{
    InstancesMemory result;
    result.chambers = chambers;
    if (chambers.empty())
        return result;
    // Baselines are read before any processor exists.
    const double none = residentMegabytes();
    const double noneHeap = heapMegabytes();
    std::vector<std::unique_ptr<BenchProcessor>> processors;
    for (const int chamber : chambers)
    {
        processors.push_back(std::make_unique<BenchProcessor>());
        processors.back()->set("chamber", static_cast<float>(chamber));
    }
    // After construction and the chamber setting, but before prepare.
    result.emptyProcessorsMb = residentMegabytes() - none;
    for (auto& p : processors)
    {
        p->prepare(rate, blockSize);
        p->settle();
        playThroughTheTail(*p);
    }
    result.overNoneMb = residentMegabytes() - none;
    // The cache is shared, so reading it through the first processor covers the chambers of all of
    // them.
    result.heapMb = allocatedMegabytes(*processors.front()) - noneHeap;
    result.decodedChambersMb =
        static_cast<double>(processors.front()->get().getPreparation()->getChamberCache().getByteSize()) /
        (1024.0 * 1024.0);
    // Idle readings wait until every processor has let go of its decoded chamber.
    for (auto& p : processors)
        p->waitUntilTheChamberIsLetGo();
    result.idleOverNoneMb = residentMegabytes() - none;
    result.idleHeapMb = allocatedMegabytes(*processors.front()) - noneHeap;
    return result;
}
} // namespace

MemoryReport measureMemory(int chamberCount)
{
    MemoryReport report;
    report.beforeProcessorMb = residentMegabytes();

    {
        BenchProcessor p;
        report.emptyProcessorMb = residentMegabytes();
        // For chamber 0 the time includes prepare, which selects it; later chambers restart the
        // clock just before the change.
        double start = wallSeconds();
        p.prepare(rate, blockSize); // selects chamber 0, the default
        p.settle();
        for (int chamber = 0; chamber < chamberCount; ++chamber)
        {
            if (chamber > 0)
                start = wallSeconds();
            p.set("chamber", static_cast<float>(chamber));
            p.settle();
            ChamberMemory m;
            m.firstDecodingSeconds = wallSeconds() - start;
            playThroughTheTail(p);
            m.chamber = chamber;
            m.tailSeconds = p.get().getTailLengthSeconds();
            m.residentMb = residentMegabytes();
            m.overEmptyMb = m.residentMb - report.emptyProcessorMb;
            report.chambers.push_back(m);
        }
    }

    for (auto& m : report.chambers)
    {
        BenchProcessor p;
        const double empty = residentMegabytes();
        // Read after construction but before the chamber is set or prepared.
        const double emptyHeap = allocatedMegabytes(p);
        p.set("chamber", static_cast<float>(m.chamber));
        p.prepare(rate, blockSize);
        p.settle();
        playThroughTheTail(p);
        m.aloneOverEmptyMb = residentMegabytes() - empty;
        m.aloneHeapMb = allocatedMegabytes(p) - emptyHeap;
        p.waitUntilTheChamberIsLetGo();
        m.aloneIdleOverEmptyMb = residentMegabytes() - empty;
        m.aloneIdleHeapMb = allocatedMegabytes(p) - emptyHeap;
    }

    std::vector<ChamberMemory> longestFirst = report.chambers;
    // Longest tail first; the stable sort keeps chamber order among equal tails.
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const ChamberMemory& a, const ChamberMemory& b)
                     { return a.tailSeconds > b.tailSeconds; });
    if (!longestFirst.empty())
    {
        std::vector<int> distinct;
        // At most instanceCount distinct chambers, fewer if fewer were measured.
        for (size_t i = 0; i < std::min(instanceCount, longestFirst.size()); ++i)
            distinct.push_back(longestFirst[i].chamber);
        report.eachOnItsOwn = measureInstances(distinct);
        // Eight instances that all use the longest-tailed chamber.
        report.allOnOne = measureInstances(std::vector<int>(instanceCount, longestFirst.front().chamber));
    }
    return report;
}

} // namespace pluginbench
