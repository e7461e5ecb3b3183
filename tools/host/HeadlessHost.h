#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What a DAW does around a VST3 bundle, without a window: find it, load it
// through JUCE's VST3PluginFormat, and look up its parameters by ID.
namespace corvalune::host
{
// Sets up JUCE for a console process that hosts plug-ins (and may open their
// windows under Xvfb); keep one alive for the whole process.
class ScopedHostRuntime
{
public:
    ScopedHostRuntime();
    ~ScopedHostRuntime();

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
};

struct LoadedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
};

// Loads the first plug-in class of a bundle, unprepared: set its layout,
// precision and offline mode, then call prepareToPlay. On failure the instance
// is null and error says why.
LoadedPlugin loadPlugin(const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

// The parameter whose name is the given ID (this plug-in names its parameters
// by their IDs), or null.
juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id);

// The bundle to use when none is named: the build tree's, else ~/.vst3's.
juce::File findDefaultBundle(const juce::String& buildTreeBundle);
} // namespace corvalune::host
