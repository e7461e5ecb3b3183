// The Corvalune application: JUCE's standalone window around the processor and
// its editor, with the audio and MIDI settings, plus what a desktop program
// needs beyond JUCE's default application: it says plainly, without blocking
// the window, when no audio device could be opened, and it quits cleanly
// (saving its state) when the session or a terminal asks it to.
#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace corvalune
{
namespace
{
std::atomic<bool> quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int)
{
    quitSignalled.store(true);
}

const juce::String noDeviceTitle = "Corvalune - no audio device: choose one in Options > Audio/MIDI Settings";
} // namespace

class StandaloneApp final : public juce::JUCEApplication, private juce::Timer, private juce::ChangeListener
{
public:
    StandaloneApp()
    {
        // The same settings file as JUCE's own standalone application: ~/.config/Corvalune.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, onQuitSignal);

        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->getDeviceManager().addChangeListener(this);
        showDeviceState();
        mainWindow->setVisible(true);
        startTimer(50);
    }

    void shutdown() override
    {
        stopTimer();
        if (mainWindow != nullptr)
            mainWindow->getDeviceManager().removeChangeListener(this);
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // An open settings dialog or menu is closed first; then the next request quits.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                app->systemRequestedQuit();
                                        });
        else
            quit();
    }

private:
    // A signal handler may only set a flag; the message thread acts on it.
    void timerCallback() override
    {
        if (quitSignalled.exchange(false))
            systemRequestedQuit();
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override { showDeviceState(); }

    // Without a device the window stays usable (the editor, the settings
    // dialog) and its title says what is missing and where to choose one.
    void showDeviceState()
    {
        const bool hasDevice = mainWindow->getDeviceManager().getCurrentAudioDevice() != nullptr;
        mainWindow->setName(hasDevice ? getApplicationName() : noDeviceTitle);
        if (!hasDevice && !reportedMissingDevice)
            std::cerr
                << "Corvalune: no audio device could be opened; choose one in Options > Audio/MIDI Settings."
                << std::endl;
        reportedMissingDevice = !hasDevice;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    bool reportedMissingDevice = false;
};
} // namespace corvalune

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new corvalune::StandaloneApp();
}
