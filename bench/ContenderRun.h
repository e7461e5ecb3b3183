#pragma once

// One contender on one workload over several runs. The runs of all contenders are interleaved by
// the caller: one run of each in turn, so that the machine's slow spells reach all of them alike.

#include "Contender.h"
#include "Measure.h"
#include "Workload.h"

#include <functional>
#include <memory>
#include <string>

namespace bench
{

struct Result
{
    std::string name, settings;
    bool ours = false;
    double cpuPerAudioSecond = 0, worstCall = 0, p999Call = 0, initSeconds = 0, megabytes = 0, error = 0;
    size_t latency = 0;
    // Paced runs only: calls that ended after their deadline, over all runs, and the calls issued.
    size_t missedDeadlines = 0, pacedCalls = 0;
};

// A line that carries a Result from one process to another, and back.
std::string resultLine(const Result& result);
bool parseResultLine(const std::string& line, Result& result);

struct Workload
{
    TrueStereoResponse response;
    StereoStream stream;
    std::unique_ptr<ExactReference> reference;
};
// The response and input that every process derives from the same seeds.
Workload makeWorkload(double seconds);
HostBlocks makeHostBlocks(const std::string& host, size_t length);

// The same contender run in this process or in a child process.
class ContenderSession
{
public:
    virtual ~ContenderSession() = default;
    virtual void runOnce() = 0;
    virtual Result finish() = 0;
};

class LocalSession : public ContenderSession
{
public:
    // Constructs and initialises the contender (timed as init), then runs it once; `paced` issues
    // every call at its host period on a real-time thread and counts missed deadlines.
    LocalSession(const std::function<std::unique_ptr<Contender>()>& make, bool ours, const HostBlocks& host,
                 Workload& workload, int runs, bool paced);
    void runOnce() override;
    Result finish() override;

private:
    const HostBlocks& host;
    Workload& workload;
    bool paced;
    std::unique_ptr<Contender> contender;
    Result result;
    CallTimes times;
    size_t audioSamples = 0;
    int runsDone = 0;
};

} // namespace bench
