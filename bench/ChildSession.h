#pragma once

#include "ContenderRun.h"

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench
{

// A contender that needs a process of its own (JUCE chooses its FFT engine at build time), driven
// over pipes: the child builds the same workload from the same seeds, initialises its contender and
// runs once on start, once more for every "run", and prints its result line on "finish".
class ChildSession : public ContenderSession
{
public:
    ChildSession(const std::string& executable, const std::vector<std::string>& arguments);
    ~ChildSession() override;
    void runOnce() override;
    Result finish() override;

private:
    std::string request(const char* command);
    std::string readLine();

    pid_t pid = -1;
    FILE* toChild = nullptr;
    FILE* fromChild = nullptr;
};

// Where the helper executables sit: beside this one.
std::string siblingExecutable(const std::string& name);

} // namespace bench
