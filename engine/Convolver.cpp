#include "engine/Convolver.h"

FalterBackgroundThread::FalterBackgroundThread(Falter& ownerToServe)
    : juce::Thread("audioBGThread"), owner(&ownerToServe)
{
}

FalterBackgroundThread::~FalterBackgroundThread()
{
    stop();
}

void FalterBackgroundThread::run()
{
    while (!threadShouldExit())
    {
        wait(-1);
        if (threadShouldExit())
            return;
        owner->doBackgroundProcessing();
        owner->jobDone.signal();
    }
}

void FalterBackgroundThread::stop()
{
    signalThreadShouldExit();
    notify();
    // No time limit: a step is short, and a thread killed in the middle of one would leave the
    // convolver's buffers in use after they are freed.
    stopThread(-1);
}

Falter::Falter()
{
    backgroundThread = std::make_unique<FalterBackgroundThread>(*this);
    // JUCE 7 replaced the 0..10 scale: "high" is the nearest to the old 8 (5 was normal).
    backgroundThread->startThread(juce::Thread::Priority::high);
    jobDone.signal();
}

Falter::~Falter()
{
    stopBackgroundThread();
    backgroundThread.reset();
}

void Falter::stopBackgroundThread()
{
    backgroundThread->stop();
}

void Falter::beginBackgroundProcessing()
{
    jobDone.reset();
    backgroundThread->notify();
}

void Falter::waitForBackgroundProcessing()
{
    jobDone.wait(-1);
}
