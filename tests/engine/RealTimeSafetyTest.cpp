#include "engine/Convolver.h"

#include "AllocationCounter.h"
#include "ConvolutionTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace enginetest;

// process allocates nothing: not in the head, not at tail block ends, not in the steps it hands
// over (the counter sees every thread while armed).
TEST(RealTimeSafety, ProcessAllocatesNothing)
{
    const size_t head = 64, tail = 1024;
    const Signal h = decayingResponse(5 * tail + 9, 31);
    const Signal x = randomSignal(12 * tail, 32);
    Signal y(x.size());
    const auto calls = randomCalls(300, 33).sizes(x.size());

    fftfalter::FFTFalter single;
    single.init(head, h.data(), h.size(), 48000.0);
    Falter falter;
    falter.init(head, tail, h.data(), h.size(), 48000.0);
    fftfalter::DoubleFFTFalter synchronous;
    synchronous.init(head, tail, h.data(), h.size(), 48000.0);
    Falter empty;

    struct Subject
    {
        const char* name;
        std::function<void(const double*, double*, size_t)> process;
    };
    const Subject subjects[] = {
        {"FFTFalter", [&](const double* in, double* out, size_t n) { single.process(in, out, n); }},
        {"Falter", [&](const double* in, double* out, size_t n) { falter.process(in, out, n); }},
        {"DoubleFFTFalter",
         [&](const double* in, double* out, size_t n) { synchronous.process(in, out, n); }},
        {"empty Falter", [&](const double* in, double* out, size_t n) { empty.process(in, out, n); }},
    };
    // The background threads allocate while they start (their names, thread-local state); let them
    // get going, through a few tail blocks, before counting.
    const Signal silence(4 * tail, 0.0);
    Signal scratch(silence.size());
    for (const auto& subject : subjects)
        subject.process(silence.data(), scratch.data(), silence.size());

    // A thread that has not run yet (the empty Falter's never gets a step) comes up whenever the
    // scheduler lets it, allocating as it does: wait until the process is quiet before counting.
    for (int quietWindows = 0, tries = 0; quietWindows < 3 && tries < 300; ++tries)
    {
        allocationcounter::ScopedCount idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        quietWindows = idle.allocations() == 0 ? quietWindows + 1 : 0;
    }

    for (const auto& subject : subjects)
    {
        allocationcounter::ScopedCount counter;
        size_t done = 0;
        for (size_t n : calls)
        {
            subject.process(x.data() + done, y.data() + done, n);
            done += n;
        }
        EXPECT_EQ(counter.allocations(), 0u) << subject.name;
    }
}

TEST(RealTimeSafety, CounterSeesAllocations)
{
    allocationcounter::ScopedCount counter;
    auto* p = new std::vector<double>(10);
    delete p;
    EXPECT_GE(counter.allocations(), 2u)
        << "the counter itself must work for the test above to mean anything";
}

} // namespace
