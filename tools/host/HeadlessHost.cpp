#include "host/HeadlessHost.h"

#include <dlfcn.h>

namespace corvalune::host
{
namespace
{
// A console host under Xvfb must make Xlib thread-safe before JUCE touches it,
// and must survive the harmless protocol errors a plug-in window can raise.
// Xlib is loaded at run time so that hosts without a display need no X at all.
int lenientXErrorHandler(void*, void*)
{
    return 0;
}

void prepareXlib()
{
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using InitThreads = int (*)();
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto initThreads = reinterpret_cast<InitThreads>(dlsym(xlib, "XInitThreads")))
        initThreads();
    if (auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")))
        setHandler(lenientXErrorHandler);
}
} // namespace

ScopedHostRuntime::ScopedHostRuntime()
{
    prepareXlib();
    juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

ScopedHostRuntime::~ScopedHostRuntime() = default;

LoadedPlugin loadPlugin(const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    LoadedPlugin loaded;
    if (!bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return loaded;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "not a loadable VST3 bundle: " + bundle.getFullPathName();
        return loaded;
    }

    loaded.description = *types.getFirst();
    loaded.instance = format.createInstanceFromDescription(loaded.description, sampleRate, blockSize, error);

    // The format prepares a new instance with the initial rate and block size,
    // and skips a later prepareToPlay with the same values. Release it, so the
    // caller's prepareToPlay also hands over its precision and offline mode.
    if (loaded.instance != nullptr)
        loaded.instance->releaseResources();
    return loaded;
}

juce::AudioProcessorParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(100) == id)
            return parameter;
    return nullptr;
}

juce::File findDefaultBundle(const juce::String& buildTreeBundle)
{
    const juce::File built(buildTreeBundle);
    if (buildTreeBundle.isNotEmpty() && built.isDirectory())
        return built;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/Corvalune.vst3");
}
} // namespace corvalune::host
