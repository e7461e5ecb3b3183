#include "engine/Convolver.h"

#include <atomic>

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
        owner->progressed.signal();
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

namespace
{
// Starts a tail thread at the lowest real-time priority: above every ordinary process, so that
// a busy machine cannot starve the work the audio thread will wait for, and below the host's
// audio thread, which must be able to interrupt the long background work whenever its next
// block is due. Where the system refuses (no real-time rights for this user), the highest
// ordinary priority, and a note in the log the first time.
void startTailThread(juce::Thread& thread)
{
    juce::Thread::RealtimeOptions options;
    options.priority = 0;
    if (thread.startRealtimeThread(options))
        return;
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true))
        juce::Logger::writeToLog("Corvalune: real-time priority refused for the convolution tail threads; "
                                 "they run at the highest ordinary priority");
    thread.startThread(juce::Thread::Priority::highest);
}
} // namespace

Falter::Falter()
{
    backgroundThread = std::make_unique<FalterBackgroundThread>(*this);
    startTailThread(*backgroundThread);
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
    backgroundThread->notify();
}

void Falter::waitForBackgroundProcessing()
{
    progressed.wait(-1);
}

void Falter::backgroundWorkProgressed()
{
    progressed.signal();
}
