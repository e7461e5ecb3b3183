#include "MemoryBench.h"

#include "BenchHost.h"

namespace pluginbench
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
} // namespace

MemoryReport measureMemory(int chamberCount)
{
    MemoryReport report;
    report.beforeProcessorMb = residentMegabytes();

    {
        BenchProcessor p;
        report.emptyProcessorMb = residentMegabytes();
        p.prepare(rate, blockSize); // selects chamber 0, the default
        p.settle();
        for (int chamber = 0; chamber < chamberCount; ++chamber)
        {
            p.set("chamber", static_cast<float>(chamber));
            p.settle();
            ChamberMemory m;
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
        p.set("chamber", static_cast<float>(m.chamber));
        p.prepare(rate, blockSize);
        p.settle();
        m.aloneOverEmptyMb = residentMegabytes() - empty;
    }
    return report;
}

} // namespace pluginbench
