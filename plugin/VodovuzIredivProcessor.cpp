#include "plugin/VodovuzIredivProcessor.h"

#include "editor/VodovuzIredivEditor.h"
#include "plugin/DryWetLaw.h"
#include "plugin/ParameterIds.h"
#include "plugin/SampleGuard.h"
#include "plugin/SavedState.h"
#include "preparation/IRCalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int parameterVersion = 1;

// An offline render waits this long at most for a pending preparation.
constexpr int offlinePreparationTimeoutMs = 120000;
// Offline, a chamber or stretch automated on every block is followed once per this much audio.
constexpr double offlinePreparationIntervalSeconds = 1.0;

// How long the agents may take to fade out when the processor goes.
constexpr int fadeOutWaitMs = 100;

// Strict: a value that is not entirely a finite number is ignored, not read as 0.
bool parseFiniteNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start && *end == '\0' && std::isfinite(value);
}

// The pre-EQ selects one of six fixed presets: hosts are told it moves in
// steps, so its automation lane is a staircase rather than a smooth line.
class PresetParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

std::uint64_t nextPowerOfTwo(int n)
{
    std::uint64_t p = 1;
    while (p < static_cast<std::uint64_t>(std::max(n, 1)))
        p <<= 1;
    return p;
}
} // namespace

VodovuzIredivAudioProcessor::VodovuzIredivAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    createParameters();
    updatePreEQ();

    for (size_t input = 0; input < 2; ++input)
        for (size_t output = 0; output < 2; ++output)
            agents.add(new IRWorker<double>(input, output));

    // The thread idles until the first request; starting it here keeps thread
    // creation off whatever thread first changes a parameter.
    preparation = std::make_unique<IRCalculation>(*this);
    preparation->startThread();
}

VodovuzIredivAudioProcessor::~VodovuzIredivAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener(this);

    // The preparation writes into the agents, so it goes first.
    preparation.reset();

    // Fade all agents out together, then empty them without waiting again.
    for (auto* agent : agents)
        agent->beginFadeOut();
    for (int waited = 0; waited < fadeOutWaitMs; ++waited)
    {
        if (std::all_of(agents.begin(), agents.end(), [](auto* agent) { return agent->isSilent(); }))
            break;
        juce::Thread::sleep(1);
    }
    for (auto* agent : agents)
        agent->clear(0);
    agents.clear(true);
}

double VodovuzIredivAudioProcessor::getTailLengthSeconds() const
{
    return installedTailSeconds.load() + static_cast<double>(predelayParam->get());
}

void VodovuzIredivAudioProcessor::setInstalledResponseLength(size_t samples, double rate)
{
    installedTailSeconds = rate > 0.0 ? static_cast<double>(samples) / rate : 0.0;
}

IRWorker<double>* const* VodovuzIredivAudioProcessor::getAgents(int& count) const
{
    count = agents.size();
    return agents.begin();
}

IRWorker<double>* VodovuzIredivAudioProcessor::getAgent(size_t inputIndex, size_t outputIndex) const
{
    for (auto* agent : agents)
        if (agent->getInputIndex() == inputIndex && agent->getOutputIndex() == outputIndex)
            return agent;
    return nullptr;
}

void VodovuzIredivAudioProcessor::createParameters()
{
    using namespace ParameterIds;
    const auto track = [this](auto* parameter)
    {
        addParameter(parameter);
        parameter->addListener(this);
        return parameter;
    };

    chamberParam =
        track(new juce::AudioParameterChoice({chamber, parameterVersion}, chamber, chamberNames(), 0));
    stretchParam = track(new juce::AudioParameterFloat({stretch, parameterVersion}, stretch,
                                                       juce::NormalisableRange<float>(0.1f, 2.0f), 1.0f));
    predelayParam = track(new juce::AudioParameterFloat({predelay, parameterVersion}, predelay,
                                                        juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f));
    dryWetParam = track(new juce::AudioParameterFloat({dryWet, parameterVersion}, dryWet,
                                                      juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f));
    inputParam = track(new juce::AudioParameterFloat({input, parameterVersion}, input,
                                                     juce::NormalisableRange<float>(-20.0f, 6.0f), 0.0f));
    bypassParam = track(new juce::AudioParameterBool({bypass, parameterVersion}, bypass, false));
    preEQParam = track(new PresetParameter({preEQ, parameterVersion}, preEQ, 0, 5, 0));
}

const juce::String VodovuzIredivAudioProcessor::getName() const
{
    return "Corvalune";
}

juce::AudioProcessorEditor* VodovuzIredivAudioProcessor::createEditor()
{
    return new VodovuzIredivAudioProcessorEditor(*this);
}

bool VodovuzIredivAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return in == out;
}

juce::AudioProcessorParameter* VodovuzIredivAudioProcessor::getBypassParameter() const
{
    return bypassParam;
}

juce::AudioProcessorParameter* VodovuzIredivAudioProcessor::getParameter(const juce::String& name) const
{
    for (auto* parameter : getParameters())
        if (parameter->getName(100) == name)
            return parameter;
    return nullptr;
}

void VodovuzIredivAudioProcessor::parameterValueChanged(int parameterIndex, float)
{
    using namespace ParameterIds;
    if (parameterIndex != inputIndex && parameterIndex != dryWetIndex)
    {
        // The pre-delay is a delay line ahead of the convolvers: nothing to rebuild.
        const bool changesResponse = parameterIndex == stretchIndex || parameterIndex == chamberIndex;
        if (changesResponse && !restoringState.load())
        {
            if (isNonRealtime())
                offlineResponseChangePending = true;
            else
                updateFalters(sliderDragInProgress.load());
        }

        if (auto* parameter = getParameters()[parameterIndex];
            parameter != nullptr && parameter->getName(100) == preEQ)
            updatePreEQ();
    }
    sendChangeMessage();
}

void VodovuzIredivAudioProcessor::parameterGestureChanged(int, bool) {}

void VodovuzIredivAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::XmlElement settings("PLUGINSETTINGS");
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        settings.setAttribute(parameters[i]->getName(50), static_cast<double>(parameters[i]->getValue()));
    destData.reset();
    copyXmlToBinary(settings, destData);
}

void VodovuzIredivAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto settings = SavedState::readFlatElement(data, sizeInBytes, "PLUGINSETTINGS");
    if (settings == nullptr)
        return;

    bool responseChanged = false;
    restoringState = true;
    for (auto* parameter : getParameters())
    {
        const auto name = parameter->getName(50);
        if (!settings->hasAttribute(name))
            continue;
        double stored = 0.0;
        if (!parseFiniteNumber(settings->getStringAttribute(name), stored))
            continue;
        const auto value = static_cast<float>(juce::jlimit(0.0, 1.0, stored));
        if (value == parameter->getValue())
            continue;

        const int index = parameter->getParameterIndex();
        responseChanged =
            responseChanged || index == ParameterIds::chamberIndex || index == ParameterIds::stretchIndex;
        parameter->setValueNotifyingHost(value);
    }
    restoringState = false;

    // One preparation for the restored chamber and stretch together.
    if (responseChanged && preparedBlockSize > 0)
        updateFalters(false);
}

void VodovuzIredivAudioProcessor::prepareToPlay(double newSampleRate, int maximumBlockSize)
{
    const int announcedBlockSize = std::max(maximumBlockSize, 1);

    // Allocated before the new rate is published: a pass still pending may start on it at once.
    // The longest pre-delay is exactly one second of the host rate.
    const auto maxDelay = static_cast<size_t>(std::ceil(newSampleRate * maxPreDelaySeconds));
    preDelay.prepare(maxDelay, announcedBlockSize, static_cast<size_t>(std::lround(newSampleRate * 0.02)));

    // The history reaches a second beyond the longest priming, so a preparation
    // that reads it while audio runs is not overtaken.
    feedHistory.prepare(static_cast<size_t>(std::ceil(newSampleRate * (maxPrimingSeconds + 1.0))),
                        announcedBlockSize);
    for (auto* agent : agents)
        agent->setFeedPosition(feedHistory.end());

    sampleRate = static_cast<float>(newSampleRate);
    bothOutputsRendered = getTotalNumOutputChannels() > 1;
    {
        const juce::ScopedLock lock(blockSizeLock);
        headBlockSize = nextPowerOfTwo(maximumBlockSize);
        tailBlockSize = std::max<std::uint64_t>(8192, 2 * headBlockSize);
    }

    dryBuffer.setSize(2, announcedBlockSize);
    wetBuffer.setSize(2, announcedBlockSize);
    floatConversionBuffer.setSize(2, announcedBlockSize);
    agentOutput.assign(static_cast<size_t>(announcedBlockSize), 0.0);
    preparedBlockSize = announcedBlockSize;

    // Playback starts at the set balance: no ramp from unity, so a render does
    // not begin with a blend and does not depend on the block size.
    const float balance = dryWetParam->get();
    dryRamp.reset(DryWetLaw::dryGain(balance));
    wetRamp.reset(DryWetLaw::wetGain(balance));
    rampsStartAtNextBlock = true;

    updatePreEQ();
    offlineResponseChangePending = false;
    samplesSinceOfflinePreparation = std::numeric_limits<std::int64_t>::max() / 2;
    updateFalters(false);
}

void VodovuzIredivAudioProcessor::updatePreEQ()
{
    feedFilters.update(static_cast<double>(sampleRate.load()), currentPreset());
}

int VodovuzIredivAudioProcessor::currentPreset() const noexcept
{
    return juce::jlimit(0, FeedFilters::numPresets - 1, preEQParam->get());
}

void VodovuzIredivAudioProcessor::updateFalters(bool quickResampling)
{
    // Never waits: the request supersedes a pass in progress at its next stop
    // test, so automation on the audio thread cannot stall a block.
    (quickResampling ? quickPreparationRequests : fullPreparationRequests)
        .fetch_add(1, std::memory_order_relaxed);
    if (preparation != nullptr)
        preparation->requestPass(quickResampling);
}

bool VodovuzIredivAudioProcessor::beginBlock(int bufferChannels, int numSamples)
{
    // With its own bypass parameter the plug-in receives bypassed blocks too,
    // in both precisions; they pass untouched and the convolvers stand still.
    if (bypassParam->get())
        return false;

    const int numIns = getTotalNumInputChannels();
    const int numOuts = getTotalNumOutputChannels();
    if (preparedBlockSize == 0 || numIns < 1 || numIns > 2 || numOuts != numIns ||
        std::min(bufferChannels, 2) < numIns)
        return false;

    if (numSamples == 0)
        maxOutputDb = -200.0;
    startDueOfflinePreparation(numSamples);
    waitForPreparationIfOffline();
    return true;
}

void VodovuzIredivAudioProcessor::startDueOfflinePreparation(int numSamples)
{
    // A bounce follows the automation at fixed points of audio time, whatever the machine's speed:
    // the same project renders the same, and faster than real time.
    const auto interval = static_cast<std::int64_t>(offlinePreparationIntervalSeconds * sampleRate.load());
    if (offlineResponseChangePending.load() &&
        (!isNonRealtime() || samplesSinceOfflinePreparation >= interval))
    {
        offlineResponseChangePending = false;
        samplesSinceOfflinePreparation = 0;
        updateFalters(false);
    }
    samplesSinceOfflinePreparation += numSamples;
}

void VodovuzIredivAudioProcessor::waitForPreparationIfOffline()
{
    // A bounce must not start dry or differ from run to run: offline, a block
    // waits for the convolvers a pending preparation will install.
    if (isNonRealtime() && preparation != nullptr)
        preparation->waitUntilIdle(offlinePreparationTimeoutMs);
}

std::uint64_t VodovuzIredivAudioProcessor::getFalterHeadBlockSize() const
{
    const juce::ScopedLock lock(blockSizeLock);
    return headBlockSize;
}

std::uint64_t VodovuzIredivAudioProcessor::getFalterTailBlockSize() const
{
    const juce::ScopedLock lock(blockSizeLock);
    return tailBlockSize;
}

void VodovuzIredivAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (!beginBlock(buffer.getNumChannels(), buffer.getNumSamples()))
        return;

    const int numIns = getTotalNumInputChannels();
    const int numOuts = getTotalNumOutputChannels();
    const int numChannels = std::min(buffer.getNumChannels(), 2);

    // Convert and process in pieces of the prepared size: nothing is allocated
    // here, and an over-long block cannot overrun the buffers.
    for (int offset = 0; offset < buffer.getNumSamples(); offset += preparedBlockSize)
    {
        const int n = std::min(preparedBlockSize, buffer.getNumSamples() - offset);
        double* channels[2] = {floatConversionBuffer.getWritePointer(0),
                               floatConversionBuffer.getWritePointer(1)};
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* source = buffer.getReadPointer(ch, offset);
            for (int i = 0; i < n; ++i)
                channels[ch][i] = static_cast<double>(source[i]);
        }

        processChunk(channels, numIns, numOuts, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* destination = buffer.getWritePointer(ch, offset);
            for (int i = 0; i < n; ++i)
                destination[i] = static_cast<float>(channels[ch][i]);
        }
    }
}

void VodovuzIredivAudioProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    if (!beginBlock(buffer.getNumChannels(), buffer.getNumSamples()))
        return;

    const int numIns = getTotalNumInputChannels();
    const int numOuts = getTotalNumOutputChannels();

    for (int offset = 0; offset < buffer.getNumSamples(); offset += preparedBlockSize)
    {
        const int n = std::min(preparedBlockSize, buffer.getNumSamples() - offset);
        double* channels[2] = {buffer.getWritePointer(0, offset),
                               buffer.getWritePointer(numIns > 1 ? 1 : 0, offset)};
        processChunk(channels, numIns, numOuts, n);
    }
}

void VodovuzIredivAudioProcessor::processChunk(double* const* channels, int numIns, int numOuts,
                                               int n) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // An unusable input sample (NaN, infinite, absurdly large) is silence on both
    // paths: passed on, it would be non-finite at the output, and in the filters
    // and convolvers it would stay for good.
    for (int ch = 0; ch < numIns; ++ch)
        SampleGuard::silenceUnusable(channels[ch], n);

    applyInputGain(channels, numIns, n);

    // The dry copy carries the input gain but none of the feed filtering.
    for (int ch = 0; ch < 2; ++ch)
        dryBuffer.copyFrom(ch, 0, channels[numIns > 1 ? ch : 0], n);

    for (int side = 0; side < numIns; ++side)
        feedFilters.process(side, channels[side], n);

    preDelay.process(channels, numIns, n, preDelaySamples());
    for (int side = 0; side < numIns; ++side)
        feedHistory.write(side, channels[side], n);
    feedHistory.advance(n);

    renderWetPath(channels, numIns, numOuts, n);
    feedHistory.commit(n);
    mixAndMeter(channels, numOuts, n);
}

void VodovuzIredivAudioProcessor::applyInputGain(double* const* channels, int numChannels,
                                                 int n) const noexcept
{
    const double gain = std::pow(10.0, static_cast<double>(inputParam->get()) / 20.0);
    if (gain == 1.0)
        return;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (gain == 0.0)
            juce::FloatVectorOperations::clear(channels[ch], n);
        else
            juce::FloatVectorOperations::multiply(channels[ch], gain, n);
    }
}

void VodovuzIredivAudioProcessor::renderWetPath(double* const* feeds, int numIns, int numOuts, int n) noexcept
{
    wetBuffer.clear();
    if (numIns <= 0 || numOuts <= 0)
        return;

    // wet left = (0,0) on the left feed + (1,0) on the right feed,
    // wet right = (0,1) on the left feed + (1,1) on the right feed.
    // Every agent of the layout sees every block, even before its first
    // convolver arrives, so its count of feed samples stays on the history's.
    // A long block goes through all of them in runs, so that the two agents of
    // an input, whose convolvers share its spectra, stay within a run of each
    // other whatever the block size.
    for (int offset = 0; offset < n; offset += largestAgentRun)
    {
        const int run = std::min(largestAgentRun, n - offset);
        for (size_t input = 0; input < 2; ++input)
            for (size_t output = 0; output < 2; ++output)
            {
                auto* agent = getAgent(input, output);
                if (agent == nullptr)
                    continue;
                if ((output == 1 && numOuts == 1) || (input == 1 && numIns == 1))
                    continue;
                if (agent->process(feeds[input] + offset, agentOutput.data(), static_cast<size_t>(run)))
                    wetBuffer.addFrom(static_cast<int>(output), offset, agentOutput.data(), run);
            }
    }
}

size_t VodovuzIredivAudioProcessor::preDelaySamples() const noexcept
{
    // The rounding of the pre-delay that the responses used to carry as leading zeros.
    const auto milliseconds = static_cast<double>(predelayParam->get() * 1000.0f);
    return static_cast<size_t>((static_cast<double>(sampleRate.load()) / 1000.0) * milliseconds);
}

void VodovuzIredivAudioProcessor::mixAndMeter(double* const* outputs, int numOuts, int n) noexcept
{
    const float balance = dryWetParam->get();
    if (rampsStartAtNextBlock.exchange(false))
    {
        dryRamp.reset(DryWetLaw::dryGain(balance));
        wetRamp.reset(DryWetLaw::wetGain(balance));
    }

    // The dry copy was just written, so it is never marked clear here.
    double* dry[2] = {dryBuffer.getWritePointer(0), dryBuffer.getWritePointer(1)};
    dryRamp.apply(DryWetLaw::dryGain(balance), dry, 2, n);

    const bool wetIsSilent = wetBuffer.hasBeenCleared();
    double* wet[2] = {nullptr, nullptr};
    if (!wetIsSilent)
    {
        wet[0] = wetBuffer.getWritePointer(0);
        wet[1] = wetBuffer.getWritePointer(1);
    }
    wetRamp.apply(DryWetLaw::wetGain(balance), wetIsSilent ? nullptr : wet, 2, n);

    double peak = 0.0;
    for (int ch = 0; ch < numOuts; ++ch)
    {
        double* out = outputs[ch];
        const double* dryChannel = dry[ch];
        for (int i = 0; i < n; ++i)
        {
            const double sample = dryChannel[i] + (wetIsSilent ? 0.0 : wet[ch][i]);
            out[i] = sample;
            peak = std::max(peak, std::abs(sample));
        }
    }
    maxOutputDb = peak > 1e-10 ? 20.0 * std::log10(peak) : -200.0;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VodovuzIredivAudioProcessor();
}
