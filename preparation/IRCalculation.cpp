#include "preparation/IRCalculation.h"

#include "engine/Convolver.h"
#include "plugin/IRWorker.h"
#include "plugin/VodovuzIredivProcessor.h"
#include "preparation/ChamberResources.h"
#include "preparation/ConvolverPriming.h"
#include "preparation/SampleRateConversion.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
constexpr int importBlockFrames = 8192;
constexpr int maxAgents = 4;
// How often the thread looks for convolvers whose cross-fade has ended while one runs.
constexpr int fadedConvolverPollMs = 20;

// The share of its responses' energy a new convolver is primed with: the rest is
// 30 dB down (20 dB during a drag).
constexpr double primingEnergy = 0.999;
constexpr double quickPrimingEnergy = 0.99;

// During a drag each pass is soon replaced: it builds only the first seconds of the response, ending
// in a short fade, and the pass after the drag builds all of it.
constexpr double quickResponseSeconds = 2.5;
constexpr double quickFadeSeconds = 0.25;

// The first `seconds` of a response at `sourceRate` once stretched, faded out over its last
// `quickFadeSeconds`; the whole response when it is shorter.
std::vector<double> quickPart(const ChamberSamples& response, double sourceRate, double stretch)
{
    const double perOutputSecond = sourceRate / std::max(stretch, 1e-3);
    const auto kept =
        std::min(response.size(), static_cast<size_t>(std::ceil(quickResponseSeconds * perOutputSecond)));
    std::vector<double> part(response.begin(), response.begin() + static_cast<std::ptrdiff_t>(kept));
    if (kept == response.size())
        return part;
    const auto fade = std::min(kept, static_cast<size_t>(std::ceil(quickFadeSeconds * perOutputSecond)));
    for (size_t i = 0; i < fade; ++i)
    {
        const double x = static_cast<double>(i + 1) / static_cast<double>(fade + 1);
        part[kept - 1 - i] *= 0.5 - 0.5 * std::cos(M_PI * x);
    }
    return part;
}

// A response converted to fewer samples per second carries the same sound in fewer, equally
// large samples, so as a filter it is quieter by the ratio of the rates (6 dB from 96 to
// 48 kHz, and per halving of the stretch). Scaled by sourceRate / targetRate it keeps its
// gain as a filter, and the wet level is the same at every host rate.
double getGainAsAFilter(double sourceRate, double targetRate)
{
    return sourceRate / targetRate;
}

// The buffer is this pass's own copy, not yet shared.
void scale(DataBuffer<double>& buffer, double gain)
{
    if (gain != 1.0)
        for (auto& sample : buffer.samples)
            sample *= gain;
}
} // namespace

IRCalculation::IRCalculation(VodovuzIredivAudioProcessor& processorToServe)
    : juce::Thread("IRCalculation"), processor(processorToServe), cache(*sharedCache)
{
}

IRCalculation::IRCalculation(VodovuzIredivAudioProcessor& processorToServe, ChamberCache& cacheToUse)
    : juce::Thread("IRCalculation"), processor(processorToServe), cache(cacheToUse)
{
}

IRCalculation::~IRCalculation()
{
    stopThread(-1);
    irBuffers.clear();
    const std::lock_guard<std::mutex> guard(heldLock);
    cache.release(heldChamber);
}

void IRCalculation::requestPass(bool quick)
{
    quickRequested.store(quick);
    requestedGeneration.fetch_add(1);
    notify();
}

bool IRCalculation::waitUntilIdle(int timeoutMs)
{
    const auto target = requestedGeneration.load();
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (handledGeneration.load() < target)
    {
        if (!isThreadRunning() || juce::Time::getMillisecondCounter() >= deadline)
            return handledGeneration.load() >= target;
        passEnded.wait(5);
    }
    return true;
}

bool IRCalculation::shouldStop() const
{
    return threadShouldExit() || requestedGeneration.load() != passGeneration.load();
}

void IRCalculation::run()
{
    while (!threadShouldExit())
    {
        const bool crossfadePending = releaseFadedConvolvers();
        const auto target = requestedGeneration.load();
        if (target == handledGeneration.load())
        {
            int timeoutMs = letGoOfIdleChamber();
            if (crossfadePending)
                timeoutMs = timeoutMs < 0 ? fadedConvolverPollMs : std::min(timeoutMs, fadedConvolverPollMs);
            // woken by notify(), which stopThread also sends
            wait(timeoutMs);
            continue;
        }
        passGeneration.store(target);
        quickResampling = quickRequested.load();
        runPass();
        irBuffers.clear(); // the convolvers hold their own spectra: the responses can go
        lastPassEndMs = juce::Time::getMillisecondCounter();
        handledGeneration.store(target);
        passEnded.signal();
    }
}

bool IRCalculation::releaseFadedConvolvers()
{
    int agentCount = 0;
    auto* const* agents = processor.getAgents(agentCount);
    bool pending = false;
    for (int k = 0; k < agentCount; ++k)
        pending = agents[k]->releaseFadedStandby() || pending;
    return pending;
}

int IRCalculation::letGoOfIdleChamber()
{
    DecodedChamber::Ptr idle;
    {
        const std::lock_guard<std::mutex> guard(heldLock);
        if (heldChamber == nullptr)
            return -1;
        const auto idleMs = static_cast<int>(juce::Time::getMillisecondCounter() - lastPassEndMs);
        const int holdMs = chamberHoldMs.load();
        if (idleMs < holdMs)
            return holdMs - idleMs;
        idle = std::move(heldChamber);
        heldChamber = nullptr;
    }
    // Forgets it unless another processor holds it, with any other chamber nobody holds.
    cache.release(idle);
    cache.dropUnused();
    return -1;
}

DecodedChamber::Ptr IRCalculation::getHeldChamber() const
{
    const std::lock_guard<std::mutex> guard(heldLock);
    return heldChamber;
}

void IRCalculation::runPass()
{
    if (shouldStop())
        return;

    int agentCount = 0;
    processor.getAgents(agentCount);
    agentCount = std::min(agentCount, maxAgents);
    irBuffers.assign(static_cast<size_t>(agentCount), nullptr);

    const double hostRate = processor.getSampleRate();
    if (hostRate <= 0.0)
        return;

    const int chamber = dynamic_cast<juce::AudioParameterChoice&>(*processor.getParameters()[0]).getIndex();
    if (getChamberResource(chamber, 0).data == nullptr)
        return;
    passChamber = chamber;

    auto decoded = cache.acquire(chamber, [this] { return importChamber(); });
    if (decoded == nullptr)
        return;
    {
        // This processor now uses the new chamber and no longer the previous one.
        const std::lock_guard<std::mutex> guard(heldLock);
        if (heldChamber != decoded)
        {
            auto previous = heldChamber;
            heldChamber = decoded;
            cache.release(previous);
        }
    }

    const auto stretch =
        static_cast<double>(dynamic_cast<juce::AudioParameterFloat&>(*processor.getParameters()[1]).get());
    for (int k = 0; k < agentCount && k < static_cast<int>(decoded->responses.size()); ++k)
    {
        const auto& response = decoded->responses[static_cast<size_t>(k)];
        const double rate =
            k < static_cast<int>(decoded->rates.size()) ? decoded->rates[static_cast<size_t>(k)] : 0.0;
        irBuffers[static_cast<size_t>(k)] = new DataBuffer<double>(
            quickResampling && rate > 0.0 ? quickPart(response, rate, stretch)
                                          : std::vector<double>(response.begin(), response.end()));
    }
    const double targetRate = stretch * hostRate;
    const auto sourceRateOf = [&decoded](int k)
    { return k < static_cast<int>(decoded->rates.size()) ? decoded->rates[static_cast<size_t>(k)] : 0.0; };
    const auto usable = [&](int k)
    { return irBuffers[static_cast<size_t>(k)] != nullptr && sourceRateOf(k) > 1e-5; };
    // The conversions are independent of each other: two threads share them.
    std::vector<char> converted(static_cast<size_t>(agentCount), 1);
    const auto convert = [&](int first)
    {
        for (int k = first; k < agentCount; k += 2)
        {
            if (!usable(k) || sourceRateOf(k) == targetRate)
                continue;
            auto& buffer = irBuffers[static_cast<size_t>(k)];
            buffer = changeSampleRate(buffer, sourceRateOf(k), targetRate, quickResampling);
            if (buffer == nullptr || shouldStop())
            {
                converted[static_cast<size_t>(k)] = 0;
                return;
            }
        }
    };
    std::thread conversionHelper(convert, 1);
    convert(0);
    // Stretch changes the room's size and length, not its loudness (docs/chambers.md).
    const double stretchCorrection = decoded->getStretchCorrection(stretch, hostRate);
    conversionHelper.join();
    if (shouldStop() || std::any_of(converted.begin(), converted.end(), [](char ok) { return ok == 0; }))
        return;
    for (int k = 0; k < agentCount; ++k)
        if (usable(k))
            scale(*irBuffers[static_cast<size_t>(k)],
                  getGainAsAFilter(sourceRateOf(k), targetRate) * stretchCorrection);

    unifyBufferSize(irBuffers);
    if (shouldStop())
        return;

    // Each new convolver is primed with as much of the recent feed as holds nearly all of its
    // responses' energy (less during a drag, where passes follow each other quickly), so that it
    // takes over at the level the running one has built up.
    const size_t primeLength =
        std::min(primingLength(irBuffers, quickResampling ? quickPrimingEnergy : primingEnergy),
                 static_cast<size_t>(VodovuzIredivAudioProcessor::maxPrimingSeconds * hostRate));

    // Building the convolvers (partition spectra) and priming them is most of a pass: the two
    // inputs' convolvers on two threads, then all four handed over one right after the other, so
    // the outputs switch together.
    NewConvolvers built(static_cast<size_t>(agentCount));
    std::thread helper([&] { buildConvolversOf(1, primeLength, built); });
    buildConvolversOf(0, primeLength, built);
    helper.join();
    if (shouldStop() || std::any_of(built.ready.begin(), built.ready.end(), [](char ok) { return ok == 0; }))
        return;
    handOver(built);

    size_t installedLength = 0;
    for (const auto& buffer : irBuffers)
        if (buffer != nullptr)
            installedLength = std::max(installedLength, buffer->samples.size());
    processor.setInstalledResponseLength(installedLength, hostRate);
}

IRCalculation::NewConvolvers::NewConvolvers(size_t agents)
    : convolvers(agents), primings(agents), ready(agents, 0), sharing(agents, 0)
{
}

IRCalculation::NewConvolvers::~NewConvolvers() = default;

void IRCalculation::buildConvolversOf(size_t input, size_t primeLength, NewConvolvers& built)
{
    int agentCount = 0;
    auto* const* agents = processor.getAgents(agentCount);
    agentCount = std::min(agentCount, maxAgents);
    const auto headSize = static_cast<size_t>(processor.getFalterHeadBlockSize());
    const auto tailSize = static_cast<size_t>(processor.getFalterTailBlockSize());
    const auto& history = processor.getFeedHistory();
    const auto hasResponse = [this](int k)
    {
        const auto& buffer = irBuffers[static_cast<size_t>(k)];
        return buffer != nullptr && !buffer->samples.empty();
    };

    // The two convolvers of one input are given one plan, for the longer of their responses.
    std::vector<int> members;
    size_t planLength = 0, longest = 0;
    for (int k = 0; k < agentCount; ++k)
        if (agents[k]->getInputIndex() == input)
        {
            members.push_back(k);
            if (!hasResponse(k))
                continue;
            const auto& samples = irBuffers[static_cast<size_t>(k)]->samples;
            planLength = std::max(planLength, fftfalter::trimmedLength(samples.data(), samples.size()));
            longest = std::max(longest, samples.size());
        }
    const auto plan =
        fftfalter::piecePlanFor(headSize, fftfalter::tailBlockFor(tailSize, longest), planLength);

    std::vector<ConvolverPriming::Member> primed;
    const auto end = history.committedEnd();
    const auto start = std::max(history.oldest(), end > primeLength ? end - primeLength : 0);
    for (int k : members)
    {
        if (shouldStop())
            return;
        const auto index = static_cast<size_t>(k);
        auto& convolver = built.convolvers[index];
        convolver = std::make_unique<Falter>();
        if (!hasResponse(k))
        {
            built.ready[index] = 1;
            continue;
        }
        const auto& samples = irBuffers[index]->samples;
        if (!convolver->initWithPieceBlocks(plan.headBlock, plan.pieceBlocks, samples.data(), samples.size()))
            return;
        built.primings[index] = std::make_unique<ConvolverPriming>(history, static_cast<int>(input), start);
        primed.push_back({*built.primings[index], *convolver});
    }

    // They keep one copy of the input's spectra, only where the audio path runs both every block (a
    // convolver left behind would read spectra its partner overwrites). Neither then runs more than
    // the largest lead ahead of the other: the audio thread feeds both the same run of a block, the
    // priming the same piece.
    const size_t largestLead =
        std::max<size_t>(VodovuzIredivAudioProcessor::largestAgentRun, ConvolverPriming::pieceLength);
    if (primed.size() == 2 && processor.rendersBothOutputs() &&
        primed[0].convolver.shareInputSpectraWith(primed[1].convolver, largestLead))
        for (int k : members)
            built.sharing[static_cast<size_t>(k)] = 1;
    const bool caughtUp = ConvolverPriming::catchUpTogether(primed, [this] { return shouldStop(); });
    for (int k : members)
        if (built.primings[static_cast<size_t>(k)] != nullptr)
            built.ready[static_cast<size_t>(k)] = caughtUp ? 1 : 0;
}

void IRCalculation::handOver(NewConvolvers& built)
{
    int agentCount = 0;
    auto* const* agents = processor.getAgents(agentCount);
    agentCount = std::min(agentCount, maxAgents);
    std::vector<char> installed(static_cast<size_t>(agentCount), 0);
    for (int k = 0; k < agentCount; ++k)
    {
        const auto index = static_cast<size_t>(k);
        if (installed[index] != 0)
            continue;
        installed[index] = 1;
        auto* priming = built.primings[index].get();
        int partner = -1;
        for (int j = k + 1; j < agentCount && built.sharing[index] != 0; ++j)
            if (built.sharing[static_cast<size_t>(j)] != 0 &&
                agents[j]->getInputIndex() == agents[k]->getInputIndex())
                partner = j;
        // Catch up with the audio that ran meanwhile, then, under the agent's lock, with the last
        // few blocks: the new convolver continues exactly where the agent's input is.
        if (partner < 0)
        {
            if (priming != nullptr)
                priming->catchUp(*built.convolvers[index]);
            agents[k]->install(std::move(built.convolvers[index]), irBuffers[index],
                               [priming](fftfalter::DoubleFFTFalter& incoming, std::uint64_t agentPosition)
                               {
                                   if (priming != nullptr)
                                       priming->feedUntil(incoming, agentPosition);
                               });
            continue;
        }
        // Two that share their spectra are caught up in step and handed over together.
        const auto partnerIndex = static_cast<size_t>(partner);
        installed[partnerIndex] = 1;
        auto* partnerPriming = built.primings[partnerIndex].get();
        ConvolverPriming::catchUpTogether(
            {{*priming, *built.convolvers[index]}, {*partnerPriming, *built.convolvers[partnerIndex]}});
        IRWorker<double>::installTogether(
            *agents[k], std::move(built.convolvers[index]), irBuffers[index], *agents[partner],
            std::move(built.convolvers[partnerIndex]), irBuffers[partnerIndex],
            [priming, partnerPriming](fftfalter::DoubleFFTFalter& a, std::uint64_t aPosition,
                                      fftfalter::DoubleFFTFalter& b, std::uint64_t bPosition)
            {
                ConvolverPriming::feedTogether({{*priming, a}, {*partnerPriming, b}},
                                               std::min(aPosition, bPosition));
                priming->feedUntil(a, aPosition);
                partnerPriming->feedUntil(b, bPosition);
            });
    }
}

DecodedChamber::Ptr IRCalculation::importChamber()
{
    int agentCount = 0;
    processor.getAgents(agentCount);
    agentCount = std::min(agentCount, maxAgents);
    DecodedChamber::Ptr result = new DecodedChamber();
    // Agent k convolves with channel k % 2 of side k / 2's file.
    for (int side = 0; 2 * side < agentCount; ++side)
    {
        double rate = 0.0;
        auto channels = importBinaryAudio(side, std::min(agentCount - 2 * side, 2), rate);
        if (channels.empty() || rate < 1e-4 || shouldStop())
            return nullptr;
        for (auto& response : channels)
        {
            result->responses.push_back(std::move(response));
            result->rates.push_back(rate);
        }
    }
    for (int side = 0; side < 2; ++side)
        releaseChamberResourcePages(getChamberResource(passChamber, side));
    return result;
}

bool IRCalculation::isChamberCached(int chamber) const
{
    return cache.contains(chamber);
}

std::vector<ChamberSamples> IRCalculation::importBinaryAudio(int side, int channelCount,
                                                             double& sampleRate) const
{
    sampleRate = 0.0;
    const auto resource = getChamberResource(passChamber, side);
    if (!resource.exists())
        return {};

    auto stream =
        std::make_unique<juce::MemoryInputStream>(resource.data, static_cast<size_t>(resource.size), false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.get(), false));
    if (reader == nullptr)
        return {};
    stream.release(); // the reader owns it now
    if (channelCount < 1 || channelCount > static_cast<int>(reader->numChannels))
        return {};
    ++importCount;

    // Everything up to the last sample at or above -120 dBFS in either channel.
    const auto length = reader->lengthInSamples;
    const auto lastAudible = reader->searchForLevel(length - 1, -length, 1e-6, 1.0, 0);
    const auto keptLength = static_cast<size_t>(std::max<juce::int64>(lastAudible, 0));

    std::vector<ChamberSamples> channels(static_cast<size_t>(channelCount), ChamberSamples(keptLength));
    juce::AudioBuffer<float> block(static_cast<int>(reader->numChannels), importBlockFrames);
    for (size_t position = 0; position < keptLength;)
    {
        if (shouldStop())
            return {};
        const auto n = static_cast<int>(std::min<size_t>(importBlockFrames, keptLength - position));
        if (!reader->read(&block, 0, n, static_cast<juce::int64>(position), true, true))
            return {};
        for (int channel = 0; channel < channelCount; ++channel)
        {
            const float* samples = block.getReadPointer(channel);
            std::copy_n(samples, n,
                        channels[static_cast<size_t>(channel)].begin() +
                            static_cast<std::ptrdiff_t>(position));
        }
        position += static_cast<size_t>(n);
    }

    sampleRate = reader->sampleRate;
    return channels;
}

IRCalculation::BufferPtr IRCalculation::changeSampleRate(const BufferPtr& buffer, double sourceRate,
                                                         double targetRate, bool quick) const
{
    return convertSampleRate(buffer, sourceRate, targetRate, quick, [this] { return shouldStop(); });
}

void IRCalculation::unifyBufferSize(std::vector<BufferPtr>& buffers) const
{
    int agentCount = 0;
    processor.getAgents(agentCount);
    const auto count = std::min(buffers.size(), static_cast<size_t>(std::max(agentCount, 0)));

    size_t longest = 0;
    for (size_t k = 0; k < count; ++k)
        if (buffers[k] != nullptr)
            longest = std::max(longest, buffers[k]->samples.size());

    for (size_t k = 0; k < count; ++k)
    {
        if (shouldStop())
            return;
        if (buffers[k] != nullptr && buffers[k]->samples.size() < longest)
        {
            std::vector<double> padded(longest, 0.0);
            std::copy(buffers[k]->samples.begin(), buffers[k]->samples.end(), padded.begin());
            buffers[k] = new DataBuffer<double>(std::move(padded));
        }
    }
}
