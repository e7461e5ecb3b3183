/*
 * Runs one contender in a separate process, started from a sibling executable, and drives it over
 * a pair of pipes joined to the child's standard input and output. The constructor forks and execs
 * the child, then blocks until the child's first line is "ready". Each later call sends one
 * command line and reads one reply line through request(): runOnce() sends "run" and finish()
 * sends "finish". The destructor closes both streams, which ends the child's input, and then reaps
 * the child.
 */
#include "ChildSession.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{

ChildSession::ChildSession(const std::string& executable, const std::vector<std::string>& arguments)
{
    // down carries commands from this process to the child's stdin; up carries the child's stdout
    // back.
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0)
        throw std::runtime_error("pipe failed");
    // argv is built before fork, so the child only has to call execv; the trailing nullptr ends
    // the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
    {
        dup2(down[0], STDIN_FILENO);
        dup2(up[1], STDOUT_FILENO);
        // After dup2 only stdin and stdout may keep the pipes open in the child. If the child kept
        // the write end of down open, it would never see end of input.
        for (int fd : {down[0], down[1], up[0], up[1]})
            close(fd);
        execv(executable.c_str(), argv.data());
        std::perror(executable.c_str());
        // If execv fails, the child exits at once; this process then reads end of file instead of
        // "ready" and the constructor throws.
        _exit(127);
    }
    // This process closes its copies of the child's ends, so that reading from up returns end of
    // file once the child exits.
    close(down[0]);
    close(up[1]);
    toChild = fdopen(down[1], "w");
    fromChild = fdopen(up[0], "r");
    // The child's first run ends with its first line.
    if (readLine() != "ready")
        throw std::runtime_error(executable + " did not start its contender");
}

// toChild is closed before waitpid, because the child waits for end of input before it exits;
// waiting first would block both processes.
ChildSession::~ChildSession()
{
    // End of input ends the child, after the run it may be in.
    if (toChild != nullptr)
        std::fclose(toChild);
    if (fromChild != nullptr)
        std::fclose(fromChild);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

std::string ChildSession::readLine()
{
    std::string line;
    // Stops at a newline or at end of file, so a child that died returns the text read so far,
    // often empty, and the callers' comparisons reject it.
    for (int c; (c = std::fgetc(fromChild)) != EOF && c != '\n';)
        line += char(c);
    return line;
}

std::string ChildSession::request(const char* command)
{
    std::fprintf(toChild, "%s\n", command);
    // The pipe stream is buffered, so without the flush the child would never see the command and
    // both processes would wait on each other.
    std::fflush(toChild);
    return readLine();
}

void ChildSession::runOnce()
{
    if (request("run") != "ran")
        throw std::runtime_error("the child contender stopped");
}

Result ChildSession::finish()
{
    Result result;
    if (!parseResultLine(request("finish"), result))
        throw std::runtime_error("the child contender sent no result");
    return result;
}

std::string siblingExecutable(const std::string& name)
{
    char self[PATH_MAX] = {};
    // If readlink fails, n is -1, path is empty, rfind gives npos, npos + 1 wraps to 0, and only
    // the bare name is returned.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, size_t(std::max<ssize_t>(n, 0)));
    return path.substr(0, path.rfind('/') + 1) + name;
}

} // namespace bench
