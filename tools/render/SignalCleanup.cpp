#include "render/SignalCleanup.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace corvalune::render
{
namespace
{
// Read by the handler, so plain storage written before the handler is armed.
char pathToRemove[4096];
volatile std::sig_atomic_t armed = 0;

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(handledSignals)];

void removeAndRaise(int signal)
{
    if (armed != 0)
        ::unlink(pathToRemove); // async-signal-safe
    // End the way the signal would have ended the process.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}
} // namespace

RemoveOnSignal::RemoveOnSignal(const juce::File& temporary)
{
    const auto path = temporary.getFullPathName();
    std::strncpy(pathToRemove, path.toRawUTF8(), sizeof(pathToRemove) - 1);
    pathToRemove[sizeof(pathToRemove) - 1] = '\0';
    armed = 1;

    struct sigaction action = {};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &action, &previous[i]);
}

RemoveOnSignal::~RemoveOnSignal()
{
    for (size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &previous[i], nullptr);
    armed = 0;
}
} // namespace corvalune::render
