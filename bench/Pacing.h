#pragma once

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace bench
{

// Like a host's audio thread: real-time priority for the calling thread while this lives, where the
// system grants it. Threads that the contender starts keep their own scheduling.
class RealtimeScope
{
public:
    RealtimeScope();
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

    bool granted = false;

private:
    int previousPolicy = SCHED_OTHER;
    sched_param previous{};
};

// A host clock: call i is due at the start plus the audio before it. A call that ends after its due
// time plus its period (the block of a fixed host, the largest block of a jittery one) missed its
// deadline; a call due while the previous one still runs is issued at once.
class HostClock
{
public:
    explicit HostClock(double sampleRate);
    void start();
    void waitForCall(long samplesBefore) const;
    bool missed(long samplesBefore, long period) const;

private:
    timespec at(long samples) const;
    double rate;
    timespec origin{};
};

} // namespace bench
