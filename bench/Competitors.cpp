/*
 * Keeps `count` busy `yes` processes alive for the lifetime of a Competitors object and makes sure
 * they die with the bench. Each child is forked with a parent-death signal and its output sent to
 * /dev/null. Its pid goes both into the object's vector and into a fixed array that the SIGINT and
 * SIGTERM handler reads. The destructor disables that handler's list, kills and reaps every child,
 * and restores the default handlers.
 */
#include "Competitors.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{
namespace
{
constexpr int maxCompetitors = 64;
// The handler may run at any moment, so the count has type sig_atomic_t and the pids sit in a
// plain fixed array instead of the vector.
volatile sig_atomic_t competitorCount = 0;
pid_t competitorPids[maxCompetitors];

void stopCompetitorsAndExit(int signal)
{
    for (sig_atomic_t i = 0; i < competitorCount; ++i)
        kill(competitorPids[i], SIGKILL);
    std::signal(signal, SIG_DFL);
    // With the default action restored, the re-raised signal ends the process with that signal's
    // usual status.
    raise(signal);
}
} // namespace

Competitors::Competitors(int count)
{
    for (int i = 0; i < count && i < maxCompetitors; ++i)
    {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0)
        {
            std::perror("fork");
            break;
        }
        if (pid == 0)
        {
            // Also gone if the bench dies without running its handlers.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, no death signal will come and getppid
            // differs, so the child leaves.
            if (getppid() != parent)
                _exit(0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execlp("yes", "yes", static_cast<char*>(nullptr));
            _exit(127);
        }
        pids.push_back(pid);
        // The pid is stored before the count grows, so the handler never reads a slot that was not
        // filled yet.
        competitorPids[competitorCount] = pid;
        competitorCount = competitorCount + 1;
    }
    std::signal(SIGINT, stopCompetitorsAndExit);
    std::signal(SIGTERM, stopCompetitorsAndExit);
}

Competitors::~Competitors()
{
    // Zeroing the count first keeps a signal that arrives during teardown from killing pids that
    // are already being reaped.
    competitorCount = 0;
    for (pid_t pid : pids)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace bench
