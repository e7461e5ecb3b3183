#pragma once

#include <vector>

namespace pluginbench
{

struct ChamberMemory
{
    int chamber = 0;
    double tailSeconds = 0.0;      // installed response length at the host rate
    double residentMb = 0.0;       // one processor after selecting chambers 0 .. chamber in turn
    double overEmptyMb = 0.0;      // ... less the same processor before its first preparation
    double aloneOverEmptyMb = 0.0; // a fresh processor with only this chamber ever selected
};

struct MemoryReport
{
    double beforeProcessorMb = 0.0;
    double emptyProcessorMb = 0.0; // constructed, not yet prepared
    std::vector<ChamberMemory> chambers;
};

// Resident memory at 48 kHz / 512 with each chamber selected at stretch 1.
MemoryReport measureMemory(int chamberCount);

} // namespace pluginbench
