// The plug-in's window through the VST3 host layer, in a real X window.
#include "BundleFixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Tests that need a window or XTest skip themselves when no X display is named in the environment;
// an unset or empty DISPLAY counts as none.
bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

// Runs the JUCE message loop on this thread for the given time, so window mapping, repaints and
// injected mouse events are actually handled before the test reads any result.
void dispatchMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The plug-in's editor in a top-level window, as a DAW shows it.
struct ShownEditor
{
    // createEditorIfNeeded hands back the processor's existing editor if one is already open, so
    // only one ShownEditor per plug-in instance may exist at a time; the unique_ptr takes
    // ownership of the editor.
    explicit ShownEditor(juce::AudioPluginInstance& plugin) : editor(plugin.createEditorIfNeeded())
    {
        // With no editor the window never goes on the desktop, and callers detect this through the
        // null editor.
        if (editor == nullptr)
            return;
        window.addAndMakeVisible(*editor);
        // The window takes the editor's own size, so the window is exactly the editor and a point
        // inside it maps straight to editor coordinates.
        window.setSize(editor->getWidth(), editor->getHeight());
        window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible(true);
    }

    // Detaches the editor from the window before deleting it, then takes the window off the
    // desktop, so the window never holds a destroyed child.
    ~ShownEditor()
    {
        if (editor != nullptr)
            window.removeChildComponent(editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Runs an external command with stdout and stderr captured into output and returns its exit code,
// or -1 if it could not start, or -2 if it was still running after 120 seconds and was killed;
// these stay apart from the 0, 1 and 2 the tests expect.
int runTool(const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(120000))
    {
        process.kill();
        return -2;
    }
    return static_cast<int>(process.getExitCode());
}

// Average absolute difference per colour channel, on the 0 to 255 scale, over every pixel of a;
// callers assert first that both images have the same non-empty bounds. The threshold of 4.0 used
// below allows an average drift of under 4 levels per channel.
double meanDifference(const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            sum += std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                   std::abs(p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST(EditorWindow, ScreenshotMatchesTheInProcessPictureWithAndWithoutOpenGL)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display";
    // The in-process snapshot tool draws the editor with the same four settings into a reference
    // PNG that every window screenshot below must match.
    juce::TemporaryFile reference(".png");
    juce::String output;
    ASSERT_EQ(runTool({CORVALUNE_EDITOR_SNAPSHOT_PATH, "dryWet=0.8", "stretch=1.3", "predelay=0.25",
                       "chamber=3", reference.getFile().getFullPathName()},
                      output),
              0)
        << output;
    const auto expected = juce::ImageFileFormat::loadFrom(reference.getFile());
    // At its base scale the editor picture is 750 by 500 pixels.
    ASSERT_EQ(expected.getBounds(), juce::Rectangle<int>(0, 0, 750, 500));

    // The display as it is (OpenGL where it works), the software renderer asked for, and
    // an X server without GLX at all.
    struct Case
    {
        const char* renderer;
        juce::StringArray prefix;
    };
    // Each case runs the same screenshot command behind a different prefix: nothing, env setting
    // CORVALUNE_SOFTWARE_RENDERER=1, or xvfb-run starting a private X server on a free display
    // number with the GLX extension disabled.
    const Case cases[] = {
        {"this display", {}},
        {"software renderer asked for", {"env", "CORVALUNE_SOFTWARE_RENDERER=1"}},
        {"X server without GLX", {"xvfb-run", "-a", "-s", "-screen 0 1600x1200x24 -extension GLX"}}};
    for (const auto& c : cases)
    {
        juce::TemporaryFile shot(".png");
        juce::StringArray command(c.prefix);
        command.addArray({CORVALUNE_SCREENSHOT_PATH, "--plugin", builtBundle().getFullPathName(), "--set",
                          "dryWet=0.8", "--set", "stretch=1.3", "--set", "predelay=0.25", "--set",
                          "chamber=3", shot.getFile().getFullPathName()});
        ASSERT_EQ(runTool(command, output), 0) << c.renderer << ": " << output;
        const auto window = juce::ImageFileFormat::loadFrom(shot.getFile());
        ASSERT_EQ(window.getBounds(), expected.getBounds()) << c.renderer;
        EXPECT_LT(meanDifference(window, expected), 4.0) << c.renderer;
    }
}

TEST(EditorWindow, HostContentScaleEnlargesTheWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display";
    // The window size is the 750 by 500 base times the host scale: 1.5 gives 1125 by 750, and 2
    // gives 1500 by 1000.
    for (const auto& [scale, size] : {std::pair<const char*, juce::Rectangle<int>>{"1.5", {0, 0, 1125, 750}},
                                      std::pair<const char*, juce::Rectangle<int>>{"2", {0, 0, 1500, 1000}}})
    {
        juce::TemporaryFile large(".png");
        juce::String output;
        ASSERT_EQ(runTool({CORVALUNE_SCREENSHOT_PATH, "--plugin", builtBundle().getFullPathName(), "--scale",
                           scale, large.getFile().getFullPathName()},
                          output),
                  0)
            << output;
        const auto window = juce::ImageFileFormat::loadFrom(large.getFile());
        EXPECT_EQ(window.getBounds(), size) << "scale " << scale;

        // As sharp as the picture drawn in-process at that many pixels per unit.
        juce::TemporaryFile reference(".png");
        ASSERT_EQ(runTool({CORVALUNE_EDITOR_SNAPSHOT_PATH, juce::String("scale=") + scale,
                           reference.getFile().getFullPathName()},
                          output),
                  0)
            << output;
        const auto expected = juce::ImageFileFormat::loadFrom(reference.getFile());
        ASSERT_EQ(expected.getBounds(), window.getBounds()) << "scale " << scale;
        EXPECT_LT(meanDifference(window, expected), 4.0) << "scale " << scale;
    }
}

TEST(EditorWindow, ScreenshotToolRefusesBadArguments)
{
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };
    // Malformed command lines are expected to exit with 2, while well-formed ones that fail later
    // (a missing bundle, an unknown parameter, a stretch of 9) are expected to exit with 1.
    const std::vector<Case> cases{{{}, 2},
                                  {{"--scale", "0", "out.png"}, 2},
                                  {{"--scale", "x", "out.png"}, 2},
                                  {{"--size", "10x", "out.png"}, 2},
                                  {{"--set", "novalue", "out.png"}, 2},
                                  {{"out.txt"}, 2},
                                  {{"--bogus", "out.png"}, 2},
                                  {{"--plugin", "/nonexistent.vst3", "out.png"}, 1},
                                  {{"--set", "nosuch=1", "out.png"}, 1},
                                  {{"--set", "stretch=9", "out.png"}, 1}};
    // createTempFile only yields an unused name; the directory is created next and becomes the
    // working directory of each run, so a relative out.png would land there.
    const auto folder = juce::File::createTempFile("screens");
    folder.createDirectory();
    for (const auto& c : cases)
    {
        juce::StringArray command{CORVALUNE_SCREENSHOT_PATH};
        command.addArray(c.arguments);
        juce::String output;
        const auto previous = juce::File::getCurrentWorkingDirectory();
        folder.setAsCurrentWorkingDirectory();
        const int code = runTool(command, output);
        // The working directory is restored right after each run, before any expectation can fail.
        previous.setAsCurrentWorkingDirectory();
        const auto joined = c.arguments.joinIntoString(" ");
        // Without a display, cases expected to exit with 1 are run but not checked; the code-2
        // argument errors are checked either way.
        if (!haveDisplay() && c.exitCode == 1)
            continue;
        EXPECT_EQ(code, c.exitCode) << joined << ": " << output;
        EXPECT_TRUE(output.startsWith("corvalune-screenshot: ")) << joined << ": " << output;
        // A refused run must leave no output file behind.
        EXPECT_FALSE(folder.getChildFile("out.png").exists()) << joined;
    }
    folder.deleteRecursively();
}

TEST(EditorWindow, DraggingAFaderChangesTheParameterTheHostSees)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display";
    auto plugin = loadBuiltPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& stretch = hostParameter(*plugin, "stretch");
    const float before = stretch.getValue();

    ShownEditor shown(*plugin);
    ASSERT_NE(shown.editor, nullptr);
    // Gives the window time to be mapped and laid out before its screen position is read.
    dispatchMessages(400);

    // The stretch knob at 1.0 sits at (700, 1383) in design units, 0.3125 of that on screen.
    const auto origin = shown.window.getScreenPosition();
    // 700 × 0.3125 = 218.75 and 1383 × 0.3125 = 432.1875, truncated to 218 and 432 pixels from the
    // window's origin.
    const int x = origin.x + static_cast<int>(700 * 0.3125f), y = origin.y + static_cast<int>(1383 * 0.3125f);
    // XTest events go through a separate connection to the same X server; screen -1 means the
    // current screen, and delay 0 sends each event at once.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XFlush(display);
    dispatchMessages(100);
    // Presses button 1 over the knob, then drags right in eight 10-pixel steps, 80 pixels in all,
    // pumping messages after each step so the editor sees a continuous drag.
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    dispatchMessages(100);
    for (int step = 1; step <= 8; ++step)
    {
        XTestFakeMotionEvent(display, -1, x + step * 10, y, 0);
        XFlush(display);
        dispatchMessages(40);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    dispatchMessages(300);
    XCloseDisplay(display);

    // The drag must raise the normalised value the host sees by more than 0.05.
    EXPECT_GT(stretch.getValue(), before + 0.05f);
}

TEST(EditorWindow, OpensAndClosesWhileAudioAndPreparationsRun)
{
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X display";
    const auto precision = juce::AudioProcessor::singlePrecision;
    auto first = preparedPlugin(2, false, 48000.0, 256, precision);
    // A second, separately loaded instance lets two editors be open at once without
    // createEditorIfNeeded handing back the same one.
    auto second = preparedPlugin(2, false, 48000.0, 256, precision);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    std::atomic<bool> running{true};
    // The audio thread feeds both instances seeded noise within ±0.1 about every 2 ms, while this
    // thread opens and closes editors, so editor creation and teardown overlap with processing.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(7);
            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample(c, i, random.nextFloat() * 0.2f - 0.1f);
                first->processBlock(block, midi);
                second->processBlock(block, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    auto& chamber = hostParameter(*first, "chamber");
    for (int i = 0; i < 50; ++i)
    {
        if (i % 5 == 0)
            chamber.setValueNotifyingHost(static_cast<float>((i / 5) % 10) / 9.0f);
        ShownEditor shown(*first);
        ASSERT_NE(shown.editor, nullptr) << "opening " << i;
        // Every tenth window stays up for 120 ms and the rest for 15 ms, mixing quick
        // open-and-close cycles with windows that get time to paint.
        dispatchMessages(i % 10 == 0 ? 120 : 15);
    }

    // Two windows at once, closed in either order.
    for (bool firstClosesFirst : {true, false})
    {
        auto a = std::make_unique<ShownEditor>(*first);
        auto b = std::make_unique<ShownEditor>(*second);
        dispatchMessages(150);
        // Only one editor is reset here; the other closes when its unique_ptr leaves scope at the
        // end of the iteration, which covers both closing orders.
        if (firstClosesFirst)
            a.reset();
        else
            b.reset();
        dispatchMessages(100);
    }

    // The thread is stopped and joined before the plug-ins it uses go out of scope; destroying a
    // joinable std::thread would terminate the program.
    running = false;
    audio.join();
}
