/*
 * render reads the input and loads the plug-in at the input's rate. It uses a layout matching the
 * input's channel count, double precision when the plug-in offers it, and offline mode. It then
 * applies the parameter settings and renders through renderWith. Finally it writes a WAV file by
 * way of a temporary file. renderWith feeds the input through Engine one block at a time, drops
 * the plug-in's latency from the start, and renders either a fixed tail or an automatic one. The
 * automatic tail ends after a second of silence and is trimmed to its last audible sample. Every
 * failure comes back as one line of text; empty means success.
 */
#include "render/OfflineRenderer.h"

#include "host/HeadlessHost.h"
#include "render/InputFile.h"
#include "render/OutputPath.h"
#include "render/ParameterValues.h"
#include "render/SignalCleanup.h"

#include <cmath>

namespace corvalune::render
{
namespace
{
// An amplitude of 1e-6 is 20·log10(1e-6) = -120 dBFS.
constexpr double silenceThreshold = 1.0e-6; // -120 dBFS
constexpr double silentStretchToStop = 1.0; // seconds of silence that end an automatic tail
// Used only when no tail was asked for and the plug-in reports none. Rendering may then run this
// long, but silence usually stops it sooner.
constexpr double longestAutomaticTail = 60.0;

// Settings are applied in order, and the first unknown ID stops the run. Its message lists every
// parameter name the plug-in has, so a typo can be corrected from the output.
juce::String applySettings(juce::AudioProcessor& plugin, const juce::Array<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = host::findParameter(plugin, setting.id);
        if (parameter == nullptr)
        {
            juce::StringArray known;
            for (auto* p : plugin.getParameters())
                known.add(p->getName(100));
            return "unknown parameter ID '" + setting.id + "' (known: " + known.joinIntoString(", ") + ")";
        }
        juce::String error;
        const auto value = normalisedValueFor(*parameter, setting.value, error);
        if (!value)
            return error;
        parameter->setValueNotifyingHost(*value);
    }
    return {};
}

// Holds one block buffer in the processing sample type. The plug-in processes that buffer in
// place, and copyOut and peak read its result.
template <typename Sample> struct Engine
{
    juce::AudioProcessor& plugin;
    juce::AudioBuffer<Sample> block;
    juce::MidiBuffer midi;

    // Processes the next block; source may be shorter than the block (zeros follow).
    void process(const juce::AudioBuffer<float>& source, int sourceStart, int n)
    {
        // Clearing first leaves zeros wherever the input has run out.
        block.clear();
        // available = clamp(input length − start, 0, n). For example, a 10000-sample input
        // starting at 8192 with n = 4096 copies 1808 samples; the rest stay zero.
        const int available = juce::jlimit(0, n, source.getNumSamples() - sourceStart);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const float* in = source.getReadPointer(ch);
            Sample* out = block.getWritePointer(ch);
            for (int i = 0; i < available; ++i)
                out[i] = static_cast<Sample>(in[sourceStart + i]);
        }
        // A view of n samples over the block's channels. Every call here passes the full block
        // size.
        juce::AudioBuffer<Sample> view(block.getArrayOfWritePointers(), block.getNumChannels(), n);
        plugin.processBlock(view, midi);
        midi.clear();
    }

    void copyOut(juce::AudioBuffer<float>& destination, int destinationStart, int sourceStart, int n) const
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                destination.setSample(ch, destinationStart + i,
                                      static_cast<float>(block.getSample(ch, sourceStart + i)));
    }

    // The largest absolute sample across every channel in the first n samples of the block.
    double peak(int n) const
    {
        double result = 0.0;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                result = std::max(result, std::abs(static_cast<double>(block.getSample(ch, i))));
        return result;
    }
};

template <typename Sample>
juce::String renderWith(juce::AudioProcessor& plugin, const Input& input, const RenderOptions& options,
                        juce::AudioBuffer<float>& output, const OfflineRenderer::ProgressCallback& progress)
{
    const int channels = input.samples.getNumChannels();
    const int blockSize = options.blockSize;
    const int inputLength = input.samples.getNumSamples();
    // A negative reported latency is treated as none.
    const int latency = std::max(0, plugin.getLatencySamples());

    Engine<Sample> engine{plugin, juce::AudioBuffer<Sample>(channels, blockSize), {}};

    // The plug-in knows its tail once its responses are installed, which an
    // offline plug-in does before it processes its first block.
    engine.process(input.samples, 0, blockSize);
    int consumed = blockSize;

    // An explicit tail wins even when it is zero. The automatic mode applies only when no tail was
    // given and the plug-in reports zero or less.
    double tailSeconds = options.tailSeconds.value_or(plugin.getTailLengthSeconds());
    const bool automaticTail = !options.tailSeconds.has_value() && tailSeconds <= 0.0;
    if (automaticTail)
        tailSeconds = longestAutomaticTail;
    // For example, 2.5 s at 44.1 kHz is 110250 tail samples, so the output is sized to the input
    // plus 110250.
    const auto tailLength = static_cast<int>(std::llround(tailSeconds * input.sampleRate));
    const int wanted = inputLength + tailLength;

    output.setSize(channels, wanted);
    output.clear();

    const auto stopAfterSilence = static_cast<int>(silentStretchToStop * input.sampleRate);
    int lastAudible = inputLength; // an automatic tail is cut after its last audible sample
    int silentRun = 0;
    // Starting at -latency drops the delay from the front. With a latency of 300 and 512-sample
    // blocks, the first block skips 300 samples and writes 212 at position 0.
    int produced = -latency; // output samples so far, after dropping the latency
    bool blockReady = true;

    while (produced < wanted)
    {
        if (!blockReady)
        {
            engine.process(input.samples, consumed, blockSize);
            consumed += blockSize;
        }
        blockReady = false;

        const int skip = std::max(0, -produced);
        // usable also stops at wanted, so the last block writes only the samples that still fit in
        // the output.
        const int usable = std::min(blockSize - skip, wanted - std::max(produced, 0));
        if (usable > 0)
        {
            engine.copyOut(output, std::max(produced, 0), skip, usable);
            if (automaticTail)
            {
                // The peak covers the whole processed block, including any latency part being
                // skipped.
                const double peak = engine.peak(blockSize);
                const int position = std::max(produced, 0) + usable;
                if (peak >= silenceThreshold)
                {
                    lastAudible = std::max(lastAudible, position);
                    silentRun = 0;
                }
                else if (position > inputLength)
                {
                    silentRun += usable;
                }
            }
        }
        produced += blockSize;

        if (progress)
            progress(std::min(1.0, static_cast<double>(std::max(produced, 0)) / wanted));
        // At 48 kHz, stopAfterSilence is 48000 samples: rendering ends once that much continuous
        // silence follows the input.
        if (automaticTail && produced >= inputLength && silentRun >= stopAfterSilence)
            break;
    }

    if (automaticTail)
    {
        // Keep everything up to the last sample at or above -120 dBFS.
        int end = inputLength;
        // Each channel is scanned backwards from the last audible block end, and end only grows.
        // The latest audible sample in any channel therefore sets the length, and the result is
        // never shorter than the input.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = std::min(lastAudible, wanted) - 1; i >= end; --i)
                if (std::abs(output.getSample(ch, i)) >= silenceThreshold)
                {
                    end = i + 1;
                    break;
                }
        // Keeping the existing content means this only trims the buffer.
        output.setSize(channels, end, true);
    }
    return {};
}

// Counts samples beyond full scale. render calls this only for integer output, where those samples
// cannot be stored as they are.
juce::int64 countClipped(const juce::AudioBuffer<float>& output)
{
    juce::int64 clipped = 0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const float* samples = output.getReadPointer(ch);
        for (int i = 0; i < output.getNumSamples(); ++i)
            clipped += std::abs(samples[i]) > 1.0f ? 1 : 0;
    }
    return clipped;
}

juce::String writeOutput(const juce::String& path, const juce::AudioBuffer<float>& output, double sampleRate,
                         const RenderOptions& options)
{
    const auto target = fileFromArgument(path);
    if (target.isDirectory())
        return "cannot write " + path + ": it is a directory";
    if (!target.getParentDirectory().isDirectory())
        return "cannot write " + path + ": no such directory";

    // The file is written to a hidden temporary beside the target, so the target is replaced only
    // once the whole file has been written.
    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    const RemoveOnSignal removeOnSignal(temporary.getFile());
    {
        // The stream and writer live in this inner scope: the writer, which owns the stream after
        // release, is destroyed and finishes the file before the temporary replaces the target.
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return "cannot write " + path;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(output.getNumChannels()),
                                options.floatingPointOutput ? 32 : options.outputBits, {}, 0));
        if (writer == nullptr)
            return "cannot write " + path + ": unsupported format";
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples()))
            return "cannot write " + path + ": write failed";
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return "cannot write " + path;
    return {};
}
} // namespace

juce::String OfflineRenderer::render(const RenderOptions& options, const juce::String& buildTreeBundle,
                                     const ProgressCallback& progress, Report& report)
{
    // Checked before anything is read or loaded, so the input is never overwritten by its own
    // render.
    if (isSameFile(fileFromArgument(options.inputPath), fileFromArgument(options.outputPath)))
        return "the output " + options.outputPath + " is the input file; name another output";

    Input input;
    juce::String warning;
    if (auto error = readInput(options.inputPath, input, warning); error.isNotEmpty())
        return error;
    if (warning.isNotEmpty())
        report.warnings.add(warning);

    const juce::File bundle = options.pluginPath.isNotEmpty() ? fileFromArgument(options.pluginPath)
                                                              : host::findDefaultBundle(buildTreeBundle);
    juce::String error;
    auto loaded = host::loadPlugin(bundle, input.sampleRate, options.blockSize, error);
    if (loaded.instance == nullptr)
        return "cannot load plug-in: " + error;
    auto& plugin = *loaded.instance;

    // Input and output buses both take the input file's channel count, so a mono file renders
    // mono.
    const auto set =
        input.samples.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!plugin.setBusesLayout(layout))
        return "the plug-in refused a " + set.getDescription() + " layout";

    const bool useDouble = plugin.supportsDoublePrecisionProcessing();
    plugin.setProcessingPrecision(useDouble ? juce::AudioProcessor::doublePrecision
                                            : juce::AudioProcessor::singlePrecision);
    plugin.setNonRealtime(true);
    plugin.prepareToPlay(input.sampleRate, options.blockSize);

    // The plug-in has already been prepared, so it is released before returning the error.
    if (auto settingsError = applySettings(plugin, options.settings); settingsError.isNotEmpty())
    {
        plugin.releaseResources();
        return settingsError;
    }

    juce::AudioBuffer<float> output;
    const auto renderError = useDouble ? renderWith<double>(plugin, input, options, output, progress)
                                       : renderWith<float>(plugin, input, options, output, progress);
    plugin.releaseResources();
    if (renderError.isNotEmpty())
        return renderError;

    // Float output keeps samples above full scale, so clipping is counted only for integer bit
    // depths.
    if (!options.floatingPointOutput)
        report.clippedSamples = countClipped(output);
    return writeOutput(options.outputPath, output, input.sampleRate, options);
}
} // namespace corvalune::render
