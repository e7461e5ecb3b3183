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
// Starts a tail thread at real-time priority (8 on the 0..10 scale), so that an ordinary
// busy process cannot starve the step the audio thread will wait for. Where the system
// refuses (no real-time rights for this user), the highest ordinary priority, and a note
// in the log the first time.
void startTailThread(juce::Thread& thread)
{
    juce::Thread::RealtimeOptions options;
    options.priority = 8;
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
