// Synthesises the twenty impulse-response WAV files of the ten chambers.
// Usage: corvalune-irgen <output directory>

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/generator/ChamberSynthesis.h"
#include "resources/ir/generator/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace corvalune::ir;

namespace
{

// ok marks success. message holds either the summary line or the error.
struct ChamberOutcome
{
    bool ok = false;
    std::string message;
};

// This is called from worker threads, and each call writes only its own chamber's two files.
ChamberOutcome generateChamber(int index, const std::string& directory)
{
    const ChamberDesign& design = getChamberDesigns()[size_t(index)];
    const auto start = std::chrono::steady_clock::now();

    SynthesisSummary summary;
    const ChamberResponse chamber = synthesiseChamber(design, index, summary);

    ChamberOutcome outcome;
    // The peak is checked before anything is written, so a rejected chamber leaves no new files.
    if (summary.peak >= 0.99)
    {
        outcome.message =
            std::string(design.stem) + ": peak " + std::to_string(summary.peak) + " too close to full scale";
        return outcome;
    }
    const StereoResponse* sides[2] = {&chamber.leftInput, &chamber.rightInput};
    for (int side = 0; side < 2; ++side)
    {
        std::string error;
        // Side 0 is the left-input file and side 1 the right-input file. The loop stops at the
        // first failure, so the left file may already be on disk.
        if (!writeChamberWav(directory + "/" + getChamberFileName(design, side), design, *sides[side], error))
        {
            outcome.message = getChamberFileName(design, side) + ": " + error;
            return outcome;
        }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[256];
    // snprintf truncates the summary to 255 characters.
    std::snprintf(line, sizeof line,
                  "%-26s %-14s scale %.4f  peak %6.1f dBFS  -120 dBFS at %5.2f of %5.2f s  (%.1f s)",
                  design.name, design.stem, summary.levelScale, 20.0 * std::log10(summary.peak),
                  summary.naturalEndSeconds, design.frames / designSampleRate, seconds);
    outcome.ok = true;
    outcome.message = line;
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];

    // Longest files first, so that two workers finish at about the same time.
    std::vector<int> order(chamberCount);
    for (int i = 0; i < chamberCount; ++i)
        order[size_t(i)] = i;
    // The stable sort keeps index order among chambers of equal length.
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) {
                         return getChamberDesigns()[size_t(a)].frames > getChamberDesigns()[size_t(b)].frames;
                     });

    std::vector<ChamberOutcome> outcomes(chamberCount);
    // Each atomic increment hands out one index, so every chamber is generated exactly once.
    std::atomic<size_t> next{0};
    auto work = [&]
    {
        // Each worker writes a distinct outcomes slot, so no lock is needed.
        for (size_t i = next++; i < order.size(); i = next++)
            outcomes[size_t(order[i])] = generateChamber(order[i], directory);
    };
    // hardware_concurrency may return 0, which is clamped up to 1 worker.
    const unsigned workerCount = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < workerCount; ++i)
        workers.emplace_back(work);
    for (auto& worker : workers)
        worker.join();

    bool ok = true;
    // Results print in chamber order, not finishing order. The exit code is 1 if any chamber
    // failed, and 2 for wrong usage.
    for (const auto& outcome : outcomes)
    {
        std::printf("%s\n", outcome.message.c_str());
        ok = ok && outcome.ok;
    }
    return ok ? 0 : 1;
}
