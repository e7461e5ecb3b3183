#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/FeedFilters.h"
#include "plugin/FeedHistory.h"
#include "plugin/GainRamp.h"
#include "plugin/IRWorker.h"
#include "plugin/PreDelayLine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class IRCalculation;

// The processor the host talks to: identity, parameters, saved state and the
// real-time audio path around the true-stereo convolution matrix.
class VodovuzIredivAudioProcessor : public juce::AudioProcessor,
                                    public juce::AudioProcessorParameter::Listener,
                                    public juce::ChangeBroadcaster
{
public:
    VodovuzIredivAudioProcessor();
    ~VodovuzIredivAudioProcessor() override;

    // Identity and capabilities
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one factory program; validators expect every program to have a name.
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // Parameters and state
    juce::AudioProcessorParameter* getParameter(const juce::String& name) const;
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Audio
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void updateFalters(bool quickResampling);
    // How many preparations were asked for with quick and with high-quality resampling.
    int getPreparationRequestCount(bool quickResampling) const noexcept
    {
        return (quickResampling ? quickPreparationRequests : fullPreparationRequests).load();
    }
    void updatePreEQ();

    std::uint64_t getFalterHeadBlockSize() const;
    std::uint64_t getFalterTailBlockSize() const;
    double getMaxOutput_dB() const { return maxOutputDb.load(std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return static_cast<double>(sampleRate.load()); }
    // Whether the audio path renders both outputs, and so runs both agents of an input every block
    // (a mono layout runs only the first): as of the last prepareToPlay.
    bool rendersBothOutputs() const noexcept { return bothOutputsRendered.load(); }

    // The four agents of the matrix, in the order (0,0), (0,1), (1,0), (1,1).
    IRWorker<double>* const* getAgents(int& count) const;
    int getAgentCount() const { return agents.size(); }
    IRWorker<double>* getAgent(size_t inputIndex, size_t outputIndex) const;

    // Called by the preparation thread after a hand-over: the length of the
    // installed responses at the host rate, which with the pre-delay is the
    // reverb's tail.
    void setInstalledResponseLength(size_t samples, double rate);

    // What the convolvers have been fed, for priming new ones.
    const FeedHistory& getFeedHistory() const noexcept { return feedHistory; }

    // How far back a new convolver is primed at most, and the pre-delay line's reach.
    static constexpr double maxPrimingSeconds = 4.0;
    static constexpr double maxPreDelaySeconds = 1.0;
    // The most samples one agent convolves before the others have had the same.
    static constexpr int largestAgentRun = 4096;

    IRCalculation* getPreparation() const noexcept { return preparation.get(); }

    // True while the user drags the stretch or pre-delay control; set by the editor.
    std::atomic<bool> sliderDragInProgress{false};

private:
    void createParameters();
    void processChunk(double* const* channels, int numIns, int numOuts, int n) noexcept;
    void applyInputGain(double* const* channels, int numChannels, int n) const noexcept;
    void renderWetPath(double* const* feeds, int numIns, int numOuts, int n) noexcept;
    size_t preDelaySamples() const noexcept;
    void startDueOfflinePreparation(int numSamples);
    void mixAndMeter(double* const* outputs, int numOuts, int n) noexcept;
    int currentPreset() const noexcept;
    // Whether a block is to be processed (not bypassed, prepared, a supported
    // channel count); offline, waits for a pending preparation first.
    bool beginBlock(int bufferChannels, int numSamples);
    void waitForPreparationIfOffline();

    juce::AudioParameterChoice* chamberParam = nullptr;
    juce::AudioParameterFloat* stretchParam = nullptr;
    juce::AudioParameterFloat* predelayParam = nullptr;
    juce::AudioParameterFloat* dryWetParam = nullptr;
    juce::AudioParameterFloat* inputParam = nullptr;
    juce::AudioParameterBool* bypassParam = nullptr;
    juce::AudioParameterInt* preEQParam = nullptr;

    std::atomic<float> sampleRate{0.0f}; // read by the preparation thread
    std::atomic<bool> bothOutputsRendered{true};
    int preparedBlockSize = 0;
    std::uint64_t headBlockSize = 0;
    std::uint64_t tailBlockSize = 0;
    juce::CriticalSection blockSizeLock;

    juce::AudioBuffer<double> dryBuffer;
    juce::AudioBuffer<double> wetBuffer;
    juce::AudioBuffer<double> floatConversionBuffer;
    std::vector<double> agentOutput;

    FeedFilters feedFilters;
    PreDelayLine preDelay;
    FeedHistory feedHistory;
    GainRamp dryRamp;
    GainRamp wetRamp;
    // Set by prepareToPlay: the first block after it starts both ramps at its
    // own balance, which the host may have set after preparing.
    std::atomic<bool> rampsStartAtNextBlock{true};
    std::atomic<double> maxOutputDb{-200.0};
    std::atomic<double> installedTailSeconds{0.0};

    juce::OwnedArray<IRWorker<double>, juce::DummyCriticalSection> agents;
    std::unique_ptr<IRCalculation> preparation;

    // While a saved state is restored, parameter changes must not each start
    // a preparation; one starts at the end.
    std::atomic<bool> restoringState{false};

    std::atomic<int> quickPreparationRequests{0};
    std::atomic<int> fullPreparationRequests{0};

    // Offline, a change of chamber or stretch waits here until the next offline preparation is due,
    // so that automation on every block costs one preparation per stretch of audio time.
    std::atomic<bool> offlineResponseChangePending{false};
    std::int64_t samplesSinceOfflinePreparation = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VodovuzIredivAudioProcessor)
};
