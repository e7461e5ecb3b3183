#pragma once

#include <sys/types.h>
#include <vector>

namespace bench
{

// A busy machine: `count` CPU-bound processes (`yes` writing to /dev/null) at ordinary priority for
// as long as this lives. They die with this process, also on SIGINT, SIGTERM or a crash.
class Competitors
{
public:
    explicit Competitors(int count);
    ~Competitors();
    Competitors(const Competitors&) = delete;
    Competitors& operator=(const Competitors&) = delete;

    int running() const { return int(pids.size()); }

private:
    std::vector<pid_t> pids;
};

} // namespace bench
