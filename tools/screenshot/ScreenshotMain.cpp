// corvalune-screenshot: opens the plug-in's window through the VST3 host layer, lets
// it paint and writes what the window shows as a PNG.
#include "host/HeadlessHost.h"
#include "render/ParameterValues.h"
#include "screenshot/ScreenshotOptions.h"
#include "screenshot/WindowCapture.h"

#include <cstdio>

namespace
{
using namespace corvalune;

// Applies the --set values in the order each ID was first given, a repeated ID using its last
// value. Stops at the first unknown ID or rejected value and returns that message, leaving earlier
// settings applied.
juce::String applySettings(juce::AudioProcessor& plugin, const screenshot::ScreenshotOptions& options)
{
    for (const auto& id : options.settingOrder)
    {
        auto* parameter = host::findParameter(plugin, id);
        if (parameter == nullptr)
            return "unknown parameter ID '" + id + "'";
        juce::String error;
        const auto value = render::normalisedValueFor(*parameter, options.settings[id], error);
        if (!value)
            return error;
        // Set before the editor is created below, so the window opens showing these values.
        parameter->setValueNotifyingHost(*value);
    }
    return {};
}

bool writePng(const juce::Image& image, const juce::File& target)
{
    // Written beside the target and moved over it, so a failure never leaves half a file.
    const auto temporary = target.getSiblingFile("." + target.getFileName() + ".partial");
    {
        juce::FileOutputStream stream(temporary);
        // Truncates so a longer leftover partial file cannot trail the new PNG's bytes.
        if (!stream.openedOk() || !stream.setPosition(0) || !stream.truncate().wasOk())
            return false;
        juce::PNGImageFormat png;
        if (!png.writeImageToStream(image, stream))
        {
            stream.flush();
            temporary.deleteFile();
            return false;
        }
    }
    // Runs after the stream's scope has closed it, so only a finished file is moved over the
    // target.
    if (!temporary.moveFileTo(target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

juce::String takeScreenshot(const screenshot::ScreenshotOptions& options)
{
    // Without --plugin, the default lookup starts from the build tree's bundle path.
    const juce::File bundle = options.pluginPath.isNotEmpty()
                                  ? juce::File::getCurrentWorkingDirectory().getChildFile(options.pluginPath)
                                  : host::findDefaultBundle(CORVALUNE_BUILD_BUNDLE_PATH);
    juce::String error;
    // Loaded at 48 kHz with 512-sample blocks; only the editor is used here.
    auto loaded = host::loadPlugin(bundle, 48000.0, 512, error);
    if (loaded.instance == nullptr)
        return "cannot load plug-in: " + error;
    auto& plugin = *loaded.instance;
    error = applySettings(plugin, options);
    if (error.isNotEmpty())
        return error;

    // Owned here so it can be detached and destroyed before the plug-in instance in loaded goes
    // away at the end of this function.
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return "the plug-in has no window";

    juce::Component window;
    window.setOpaque(true);
    window.addAndMakeVisible(*editor);
    // Scale is applied before the size request, and the window then takes whatever size the editor
    // ends up with.
    if (options.scale)
        editor->setScaleFactor(*options.scale);
    if (options.size)
        editor->setSize(options.size->x, options.size->y);
    window.setSize(editor->getWidth(), editor->getHeight());
    // Wholly on the screen, or the window cannot be read back.
    window.setTopLeftPosition(0, 0);
    window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    window.setVisible(true);

    // Let the host and the plug-in settle their sizes, then paint.
    auto* messages = juce::MessageManager::getInstance();
    // Ten rounds of 60 ms dispatch; after each, the window follows any size change the editor
    // made, then 300 ms more gives time for painting.
    for (int i = 0; i < 10; ++i)
    {
        messages->runDispatchLoopUntil(60);
        if (window.getWidth() != editor->getWidth() || window.getHeight() != editor->getHeight())
            window.setBounds(0, 0, editor->getWidth(), editor->getHeight());
    }
    messages->runDispatchLoopUntil(300);

    auto* peer = window.getPeer();
    // Captured at the window's current size through its native handle; without a peer the image
    // stays invalid and is reported below.
    const auto image = peer != nullptr ? screenshot::captureXWindow(peer->getNativeHandle(),
                                                                    window.getWidth(), window.getHeight())
                                       : juce::Image();
    // The editor is detached and deleted before the window leaves the desktop; the captured image
    // is kept and checked after this cleanup.
    window.removeChildComponent(editor.get());
    editor.reset();
    window.removeFromDesktop();

    if (!image.isValid())
        return "cannot read the window (is there an X display?)";
    // A requested size the editor did not take is only a warning; the PNG is written at the
    // captured size.
    if (options.size && (image.getWidth() != options.size->x || image.getHeight() != options.size->y))
        std::fprintf(stderr, "corvalune-screenshot: the window keeps its size of %d x %d\n", image.getWidth(),
                     image.getHeight());
    if (!writePng(image, juce::File::getCurrentWorkingDirectory().getChildFile(options.outputPath)))
        return "cannot write " + options.outputPath;
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::String error;
    const auto options = screenshot::parseScreenshotOptions(args, error);
    if (!options)
    {
        std::fprintf(stderr, "corvalune-screenshot: %s\n%s", error.toRawUTF8(),
                     screenshot::screenshotUsage().toRawUTF8());
        return 2;
    }
    if (options->showHelp)
    {
        std::printf("%s", screenshot::screenshotUsage().toRawUTF8());
        return 0;
    }
    // Checked before the host runtime starts or anything loads, since capture reads through an X
    // display.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
    {
        std::fprintf(stderr, "corvalune-screenshot: no X display (run it under xvfb-run)\n");
        return 1;
    }

    host::ScopedHostRuntime runtime;
    error = takeScreenshot(*options);
    if (error.isNotEmpty())
    {
        std::fprintf(stderr, "corvalune-screenshot: %s\n", error.toRawUTF8());
        return 1;
    }
    return 0;
}
