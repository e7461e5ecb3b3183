#pragma once

#include <vector>

namespace pluginbench
{

struct ChamberMemory
{
    int chamber = 0;
    double tailSeconds = 0.0;          // installed response length at the host rate
    double firstDecodingSeconds = 0.0; // selecting it the first time in the process, high quality
    double residentMb = 0.0;           // one processor after selecting chambers 0 .. chamber in turn
    double overEmptyMb = 0.0;          // ... less the same processor before its first preparation
    double aloneOverEmptyMb = 0.0;     // a fresh processor with only this chamber ever selected
    double aloneHeapMb = 0.0;          // ... its growth in live heap allocations
    // The same processor once it has let go of its decoded chamber, no pass having run for
    // the preparation's hold time.
    double aloneIdleOverEmptyMb = 0.0;
    double aloneIdleHeapMb = 0.0;
};

// Several processors alive at once, each prepared on its own chamber.
struct InstancesMemory
{
    std::vector<int> chambers;      // one per processor
    double overNoneMb = 0.0;        // all of them, over the process before the first was made
    double emptyProcessorsMb = 0.0; // the same processors constructed, not yet prepared
    double heapMb = 0.0;            // their live heap allocations over none
    double decodedChambersMb = 0.0; // of which the decoded chambers they share
    double idleOverNoneMb = 0.0;    // all of them once every one has let go of its chamber
    double idleHeapMb = 0.0;
};

struct MemoryReport
{
    double beforeProcessorMb = 0.0;
    double emptyProcessorMb = 0.0; // constructed, not yet prepared
    std::vector<ChamberMemory> chambers;
    InstancesMemory eachOnItsOwn; // eight processors on the eight longest chambers
    InstancesMemory allOnOne;     // eight processors on the longest chamber
};

// Resident memory at 48 kHz / 512 with each chamber selected at stretch 1.
MemoryReport measureMemory(int chamberCount);

} // namespace pluginbench
