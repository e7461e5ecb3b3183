/*
 * Makes the calling thread behave like a host's audio thread: a scoped real-time priority, and a
 * clock that issues each call at its due time and checks whether it ended late. start must be
 * called before any due time is asked for, since every time is an offset from the origin it
 * records.
 */
#include "Pacing.h"

#include <cmath>

namespace bench
{

RealtimeScope::RealtimeScope()
{
    pthread_getschedparam(pthread_self(), &previousPolicy, &previous);
    sched_param realtime{};
    realtime.sched_priority = 70;
    // Without permission for SCHED_FIFO the call fails and the thread keeps its old policy;
    // granted records this, so the destructor restores only what was changed.
    granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
}

RealtimeScope::~RealtimeScope()
{
    if (granted)
        pthread_setschedparam(pthread_self(), previousPolicy, &previous);
}

HostClock::HostClock(double sampleRate) : rate(sampleRate) {}

void HostClock::start()
{
    clock_gettime(CLOCK_MONOTONIC, &origin);
}

timespec HostClock::at(long samples) const
{
    const auto nanoseconds = static_cast<long long>(std::llround(double(samples) / rate * 1e9));
    timespec t = origin;
    const long long total = static_cast<long long>(t.tv_nsec) + nanoseconds;
    // The sum can pass a whole second and is carried into tv_sec: tv_nsec 900000000 plus 4800
    // samples at 48 kHz (100000000 ns) becomes one second more and tv_nsec 0.
    t.tv_sec += static_cast<time_t>(total / 1000000000LL);
    t.tv_nsec = static_cast<long>(total % 1000000000LL);
    return t;
}

void HostClock::waitForCall(long samplesBefore) const
{
    const timespec due = at(samplesBefore);
    // An absolute due time lets a sleep cut short by a signal resume without drift; a due time
    // already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0)
    {
    }
}

bool HostClock::missed(long samplesBefore, long period) const
{
    const timespec deadline = at(samplesBefore + period);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec);
}

} // namespace bench
