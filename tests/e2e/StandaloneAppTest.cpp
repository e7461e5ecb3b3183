// The built Corvalune application, started as a desktop session starts it, on
// a machine with no sound card: it shows its window, says that no audio device
// is open, and quits with exit code 0 when the session (SIGTERM) or the
// window's close button asks, keeping its settings for the next start.
#include "BundleFixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr auto noDeviceTitle = "Corvalune - no audio device: choose one in Options > Audio/MIDI Settings";
constexpr int waitLimitMs = 60000; // a hang fails the test instead of blocking the run

bool haveSoundCard()
{
    return juce::File("/dev/snd").getNumberOfChildFiles(juce::File::findFiles, "pcm*") > 0;
}

// The application in its own home folder, so that its settings file is the test's.
class RunningApp
{
public:
    explicit RunningApp(const juce::File& home)
    {
        pid = fork();
        if (pid == 0)
        {
            setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
            execl(CORVALUNE_STANDALONE_PATH, CORVALUNE_STANDALONE_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~RunningApp()
    {
        if (pid > 0 && !exitStatus)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    pid_t id() const { return pid; }

    // The exit status once the process has ended within the limit, else nothing.
    std::optional<int> waitForExit()
    {
        for (int waited = 0; waited < waitLimitMs && !exitStatus; waited += 20)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitStatus;
    }

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

class XConnection
{
public:
    XConnection() : display(XOpenDisplay(nullptr)) {}
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // The visible top-level window of the given process, once it is mapped.
    Window waitForWindowOf(pid_t pid)
    {
        for (int waited = 0; waited < waitLimitMs; waited += 50)
        {
            if (const auto window = findMapped(DefaultRootWindow(display), pid))
                return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    std::string title(Window window) { return property(window, "WM_NAME"); }

    // A click with the real pointer at a point of the window.
    void click(Window window, int x, int y)
    {
        Window child = 0;
        int rootX = 0, rootY = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }

    Display* const display;

private:
    Window findMapped(Window parent, pid_t pid)
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes{};
            if (pidOf(children[i]) == pid && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    long pidOf(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            data != nullptr && items == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data != nullptr)
            XFree(data);
        return pid;
    }

    std::string property(Window window, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            data != nullptr && format == 8)
            text.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr)
            XFree(data);
        return text;
    }
};

juce::File settingsFile(const juce::File& home)
{
    return home.getChildFile(".config/Corvalune.settings");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Corvalune";
    options.filenameSuffix = ".settings";
    return options;
}

// A settings file as the application leaves it, with the "Reflective Room" chamber in its state.
void writeSettingsWithChamber(const juce::File& home, double chamberValue)
{
    juce::XmlElement state("PLUGINSETTINGS");
    state.setAttribute("chamber", chamberValue);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    settingsFile(home).getParentDirectory().createDirectory();
    juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    settings.setValue("filterState", block.toBase64Encoding());
    ASSERT_TRUE(settings.save());
}

std::unique_ptr<juce::XmlElement> savedState(const juce::File& home)
{
    juce::PropertiesFile settings(settingsFile(home), settingsOptions());
    juce::MemoryBlock block;
    if (!block.fromBase64Encoding(settings.getValue("filterState")))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace

TEST(StandaloneApp, ShowsItsWindowAndQuitsCleanlyWhenTheSessionOrTheWindowAsks)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test runs the tests under Xvfb)";
    XConnection x;
    ASSERT_NE(x.display, nullptr);

    for (const bool closeButton : {false, true})
    {
        SCOPED_TRACE(closeButton ? "close button" : "SIGTERM");
        const juce::TemporaryFile home;
        ASSERT_TRUE(home.getFile().createDirectory());
        writeSettingsWithChamber(home.getFile(), 6.0 / 9.0);

        RunningApp app(home.getFile());
        ASSERT_GT(app.id(), 0);
        const auto window = x.waitForWindowOf(app.id());
        ASSERT_NE(window, 0u) << "no window appeared";
        XWindowAttributes attributes{};
        XGetWindowAttributes(x.display, window, &attributes);
        EXPECT_GT(attributes.width, 300);
        EXPECT_GT(attributes.height, 200);
        // The title follows the device state soon after the window shows.
        const std::string expectedTitle = haveSoundCard() ? "Corvalune" : noDeviceTitle;
        std::string title;
        for (int waited = 0; waited < waitLimitMs && title != expectedTitle; waited += 50)
        {
            title = x.title(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(title, expectedTitle);

        // The close button sits at the right end of the window's own title bar.
        if (closeButton)
            x.click(window, attributes.width - 17, 13);
        else
            kill(app.id(), SIGTERM);
        const auto status = app.waitForExit();
        ASSERT_TRUE(status.has_value()) << "still running after " << waitLimitMs << " ms";
        EXPECT_EQ(*status, 0);

        // The state it was started with is the state it saved for the next start.
        const auto state = savedState(home.getFile());
        ASSERT_NE(state, nullptr) << settingsFile(home.getFile()).loadFileAsString();
        EXPECT_TRUE(state->hasTagName("PLUGINSETTINGS"));
        EXPECT_NEAR(state->getDoubleAttribute("chamber"), 6.0 / 9.0, 1e-6);
        EXPECT_NEAR(state->getDoubleAttribute("dryWet"), 0.5, 1e-6);
        home.getFile().deleteRecursively();
    }
}
