#pragma once

// Falters instrumented for tests: counting the steps they start, or running slow steps.

#include "engine/Convolver.h"

#include <atomic>
#include <memory>

// Like every subclass of Falter, each stops the thread in its own destructor, before the Falter
// part of the object is destroyed under a thread that may still use it.
class CountingFalter : public Falter
{
public:
    ~CountingFalter() override { stopBackgroundThread(); }

    void beginBackgroundProcessing() override
    {
        ++stepsBegun;
        Falter::beginBackgroundProcessing();
    }

    int stepsBegun = 0;
};

// What a SlowFalter's steps report; shared, so that it can be read after the Falter is gone.
struct StepLog
{
    juce::WaitableEvent started;
    std::atomic<int> finished{0};
    std::atomic<bool> ranOnNamedThread{true};
};

// Every step sleeps before it runs.
class SlowFalter : public Falter
{
public:
    SlowFalter(int delayMilliseconds, std::shared_ptr<StepLog> logToWrite)
        : delayMs(delayMilliseconds), log(std::move(logToWrite))
    {
    }
    ~SlowFalter() override { stopBackgroundThread(); }

    void doBackgroundProcessing() override
    {
        auto* thread = juce::Thread::getCurrentThread();
        if (thread == nullptr || thread->getThreadName() != "audioBGThread")
            log->ranOnNamedThread = false;
        log->started.signal();
        juce::Thread::sleep(delayMs);
        Falter::doBackgroundProcessing();
        ++log->finished;
    }

private:
    int delayMs;
    std::shared_ptr<StepLog> log;
};
