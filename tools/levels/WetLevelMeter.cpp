/*
 * For one setting, measure loads a fresh plug-in instance from the bundle. It forces a stereo,
 * double-precision, offline setup and sets chamber, stretch and full wet. It then feeds pink noise
 * block by block until the reported tail has been rendered. Finally it compares the energy of the
 * output with the energy of the input padded to the output's length, with and without K-weighting,
 * both in dB. No instance is kept between calls, so every setting starts from a newly prepared
 * plug-in.
 */
#include "levels/WetLevelMeter.h"

#include "host/HeadlessHost.h"
#include "levels/TestSignals.h"

#include <cmath>

namespace corvalune::levels
{
namespace
{
constexpr int chamberCount = 10;

// The text goes through the parameter's own text-to-value conversion, so "1" or a stretch factor
// is given in plain units. Returns false only when no parameter has that name.
bool setPlain(juce::AudioProcessor& plugin, const char* id, const juce::String& text)
{
    auto* parameter = host::findParameter(plugin, id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost(parameter->getValueForText(text));
    return true;
}

// Uses 10·log10 because these are energy ratios, not amplitudes. The floor of 1e-30 turns a zero
// ratio into -300 dB instead of minus infinity.
double toDb(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1.0e-30));
}
} // namespace

WetLevelMeter::WetLevelMeter(juce::File bundleToMeasure, double seconds, int block)
    : bundle(std::move(bundleToMeasure)), noiseSeconds(seconds), blockSize(block)
{
}

std::optional<WetLevel> WetLevelMeter::measure(const WetLevelSetting& setting, juce::String& error) const
{
    auto loaded = host::loadPlugin(bundle, setting.sampleRate, blockSize, error);
    if (loaded.instance == nullptr)
        return std::nullopt;
    auto& plugin = *loaded.instance;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!plugin.setBusesLayout(layout))
    {
        error = "the plug-in refused a stereo layout";
        return std::nullopt;
    }
    plugin.setProcessingPrecision(juce::AudioProcessor::doublePrecision);
    plugin.setNonRealtime(true);
    plugin.prepareToPlay(setting.sampleRate, blockSize);

    auto* chamber = host::findParameter(plugin, "chamber");
    if (chamber == nullptr || !setPlain(plugin, "stretch", juce::String(setting.stretch)) ||
        !setPlain(plugin, "dryWet", "1"))
    {
        error = "the plug-in lacks the chamber, stretch or dryWet parameter";
        return std::nullopt;
    }
    // Spreads the ten chamber indices evenly over 0..1: chamber 0 is 0, chamber 3 is 3/9 ≈ 0.333,
    // and chamber 9 is 1.
    chamber->setValueNotifyingHost(static_cast<float>(setting.chamber) /
                                   static_cast<float>(chamberCount - 1));

    // Fixed seeds 1 and 2 give every measurement the same noise, so results differ only by
    // setting. In mono mode the right input is a copy of the left.
    const auto left = makePinkNoise(setting.sampleRate, noiseSeconds, 1);
    const auto right = setting.monoSource ? left : makePinkNoise(setting.sampleRate, noiseSeconds, 2);
    const std::vector<double>* inputs[2] = {&left, &right};
    const auto inputLength = static_cast<int>(left.size());

    // The tail is known once the responses are installed, which an offline plug-in does
    // before its first block; render that block, then enough for the input and the tail.
    juce::AudioBuffer<double> block(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> outputs[2];
    int position = 0;
    // wanted starts at one block so the first block is always rendered. After it, wanted becomes
    // input plus tail plus a block. Example: 131072 input samples, a 2 s tail at 48 kHz (96000)
    // and 4096-sample blocks give 231168, which takes 57 blocks, or 233472 samples.
    int wanted = blockSize;
    while (position < wanted)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample(ch, i,
                                position + i < inputLength ? (*inputs[ch])[size_t(position + i)] : 0.0);
        plugin.processBlock(block, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            outputs[ch].insert(outputs[ch].end(), block.getReadPointer(ch),
                               block.getReadPointer(ch) + blockSize);
        if (position == 0)
            wanted = inputLength +
                     static_cast<int>(std::ceil(plugin.getTailLengthSeconds() * setting.sampleRate)) +
                     blockSize;
        position += blockSize;
    }
    plugin.releaseResources();

    // The input as long as the output, so the K-weighting filters ring out alike.
    double inputK = 0.0, inputPower = 0.0, outputK = 0.0, outputPower = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        std::vector<double> input(outputs[ch].size(), 0.0);
        std::copy(inputs[ch]->begin(), inputs[ch]->end(), input.begin());
        // Energies are summed over both channels before dividing, so the result is one stereo
        // ratio, not an average of per-channel ratios.
        inputK += getKWeightedEnergy(input, setting.sampleRate);
        inputPower += getEnergy(input);
        outputK += getKWeightedEnergy(outputs[ch], setting.sampleRate);
        outputPower += getEnergy(outputs[ch]);
    }
    return WetLevel{toDb(outputK / inputK), toDb(outputPower / inputPower)};
}
} // namespace corvalune::levels
