/*
 * Timing, memory and statistics helpers for the benches, plus BenchProcessor, which owns one
 * processor and drives it as a host would. Callers set parameters, prepare in stereo double
 * precision, then wait for the background preparation. The waits are bounded by time-outs, so a
 * bench sees false rather than hanging.
 */
#include "BenchHost.h"

#include "preparation/IRCalculation.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>

namespace pluginbench
{
namespace
{
constexpr int settleTimeoutMs = 120000;

double clockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
} // namespace

double wallSeconds()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

double processCpuSeconds()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double residentMegabytes()
{
    // Frees unused heap memory back to the system before reading VmRSS, so the figure leaves out
    // pages the allocator merely keeps.
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // reported in kB
    // 0 if no VmRSS line is found.
    return 0.0;
}

double heapMegabytes()
{
    const auto info = mallinfo2();
    // uordblks counts bytes in use in the arenas, hblkhd bytes in separately mapped blocks.
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // Interpolates between sorted neighbours: 5 values at q = 0.999 give position 3.996, 0.4% of
    // the fourth value plus 99.6% of the fifth. At q = 1 above is clamped to the last.
    const auto position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<size_t>(std::floor(position));
    const auto above = std::min(below + 1, values.size() - 1);
    const double weight = position - static_cast<double>(below);
    return values[below] * (1.0 - weight) + values[above] * weight;
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}

BenchProcessor::BenchProcessor() : processor(std::make_unique<VodovuzIredivAudioProcessor>()) {}

void BenchProcessor::set(const char* id, float plainValue)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor->getParameter(juce::String(id)));
    jassert(parameter != nullptr);
    // Plain values go through the parameter's range to the normalized form, so a chamber index
    // lands on its step.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
}

void BenchProcessor::prepare(double rate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    processor->setBusesLayout(layout);
    processor->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    processor->setNonRealtime(false);
    processor->prepareToPlay(rate, blockSize);
}

bool BenchProcessor::settle()
{
    return processor->getPreparation()->waitUntilIdle(settleTimeoutMs);
}

bool BenchProcessor::waitUntilTheChamberIsLetGo()
{
    const auto* preparation = processor->getPreparation();
    // Polls every 20 ms for at most the hold time plus the settle time-out.
    for (int waited = 0; waited < IRCalculation::defaultChamberHoldMs + settleTimeoutMs; waited += 20)
    {
        if (preparation->getHeldChamber() == nullptr)
            return true;
        juce::Thread::sleep(20);
    }
    return false;
}

bool BenchProcessor::allAgentsInstalled() const
{
    // Checks all four input/output pairs.
    for (size_t input = 0; input < 2; ++input)
        for (size_t output = 0; output < 2; ++output)
        {
            auto* agent = processor->getAgent(input, output);
            if (agent == nullptr || !agent->hasLiveFalter() || agent->getResponseLength() == 0)
                return false;
        }
    return true;
}

} // namespace pluginbench
