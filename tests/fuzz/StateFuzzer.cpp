// Feeds damaged and forged state blocks to the built bundle through the
// headless host, as a project file or a hostile host would, and checks after
// each one that the plug-in still stands: every parameter finite and in range,
// audio processed and finite.
//
//   corvalune_state_fuzzer [inputs] [seed] [bundle]   (CI runs a few hundred inputs)
//
// Every input has its own generator (seed and index), so a run is repeatable;
// with CORVALUNE_FUZZ_TRACE set, each input is named before it is applied, so
// a crash points at the input that caused it.

#include "StateMutations.h"
#include "host/HeadlessHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// The host keeps the plug-in's own block base64-encoded in its state XML.
juce::MemoryBlock componentBlock(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                          static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            block.fromBase64Encoding(component->getAllSubText());
    return block;
}

juce::MemoryBlock withComponentBlock(const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
{
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock result;
    if (xml == nullptr)
        return result;
    if (auto* component = xml->getChildByName("IComponent"))
    {
        component->deleteAllChildElements();
        component->addTextElement(block.toBase64Encoding());
    }
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

class Fuzzer
{
public:
    explicit Fuzzer(juce::AudioPluginInstance& pluginToUse) : plugin(pluginToUse), input(2, blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample(ch, i, 0.5 * std::sin(0.05 * i * (ch + 1)));
        for (auto* parameter : plugin.getParameters())
            names.add(parameter->getName(100));
    }

    // Valid blocks the plug-in wrote itself, with random settings.
    void collectSeeds(juce::Random& random, int count)
    {
        for (int s = 0; s < count; ++s)
        {
            for (auto* parameter : plugin.getParameters())
                parameter->setValueNotifyingHost(random.nextFloat());
            processAndCheck(); // the host hands parameter changes over with the next block
            juce::MemoryBlock state;
            plugin.getStateInformation(state);
            seeds.add(state);
        }
    }

    // Empty when the plug-in stood up to the input, else what went wrong.
    juce::String check()
    {
        for (auto* parameter : plugin.getParameters())
        {
            const float value = parameter->getValue();
            if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
                return "parameter " + parameter->getName(100) + " is " + juce::String(value);
        }
        return processAndCheck();
    }

    juce::String processAndCheck()
    {
        juce::AudioBuffer<double> buffer(input);
        juce::MidiBuffer midi;
        plugin.processBlock(buffer, midi);
        lastPeak = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const double sample = buffer.getSample(ch, i);
                if (!std::isfinite(sample) || std::abs(sample) > 100.0)
                    return "output sample " + juce::String(sample);
                lastPeak = std::max(lastPeak, std::abs(sample));
            }
        return {};
    }

    // After the damage, a valid block still restores and the audio is still there.
    juce::String checkStillWorks()
    {
        for (auto* parameter : plugin.getParameters())
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
        if (auto* dryWet = corvalune::host::findParameter(plugin, "dryWet"))
            dryWet->setValueNotifyingHost(0.0f); // dry only: audible without any response installed
        if (auto error = processAndCheck(); error.isNotEmpty())
            return error;
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        for (int i = 0; i < 64; ++i)
            if (auto error = processAndCheck(); error.isNotEmpty())
                return error;
        if (lastPeak < 0.1)
            return "the dry signal no longer comes through (peak " + juce::String(lastPeak) + ")";
        return {};
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<double> input;
    juce::StringArray names;
    juce::Array<juce::MemoryBlock> seeds;
    double lastPeak = 0.0;
};
} // namespace

int main(int argc, char** argv)
{
    const int inputs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const juce::int64 seed = argc > 2 ? std::atoll(argv[2]) : 12;

    corvalune::host::ScopedHostRuntime runtime;
    juce::String error;
    const juce::File bundle(argc > 3 ? juce::String(argv[3]) : juce::String(CORVALUNE_BUNDLE_PATH));
    auto loaded = corvalune::host::loadPlugin(bundle, rate, blockSize, error);
    if (loaded.instance == nullptr)
    {
        std::fprintf(stderr, "state fuzzer: cannot load the bundle: %s\n", error.toRawUTF8());
        return 2;
    }
    auto& plugin = *loaded.instance;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    plugin.setBusesLayout(layout);
    plugin.setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    plugin.prepareToPlay(rate, blockSize);

    Fuzzer fuzzer(plugin);
    juce::Random seedRandom(seed);
    fuzzer.collectSeeds(seedRandom, 8);

    const bool trace = std::getenv("CORVALUNE_FUZZ_TRACE") != nullptr;
    std::map<std::string, int> kinds;
    int failures = 0;
    for (int i = 0; i < inputs && failures < 10; ++i)
    {
        // Each input has its own generator, so one input can be replayed alone.
        juce::Random random(seed * 1000003 + i);
        const auto& hostState = fuzzer.seeds.getReference(random.nextInt(fuzzer.seeds.size()));
        const auto mutant = StateMutations::mutate(componentBlock(hostState), fuzzer.names, random);
        ++kinds[mutant.kind];
        if (trace)
            std::fprintf(stderr, "input %d: %s, %d bytes\n", i, mutant.kind,
                         static_cast<int>(mutant.block.getSize()));

        const auto forged = withComponentBlock(hostState, mutant.block);
        plugin.setStateInformation(forged.getData(), static_cast<int>(forged.getSize()));

        auto problem = fuzzer.check();
        if (problem.isEmpty() && (i % 100 == 99 || i + 1 == inputs))
            problem = fuzzer.checkStillWorks();
        if (problem.isNotEmpty())
        {
            ++failures;
            std::fprintf(stderr, "state fuzzer: input %d (%s, %d bytes, seed %lld): %s\n", i, mutant.kind,
                         static_cast<int>(mutant.block.getSize()), static_cast<long long>(seed),
                         problem.toRawUTF8());
        }
    }

    plugin.releaseResources();
    std::printf("state fuzzer: %d inputs from seed %lld:", inputs, static_cast<long long>(seed));
    for (const auto& [kind, count] : kinds)
        std::printf(" %s %d,", kind.c_str(), count);
    std::printf(" %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
