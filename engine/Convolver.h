#pragma once

#include "engine/TwoStageFFTConvolver.h"

#include <juce_core/juce_core.h>

#include <memory>

class Falter;

// Runs its Falter's tail steps: sleeps until notified, runs one step, signals it done.
class FalterBackgroundThread : public juce::Thread
{
public:
    explicit FalterBackgroundThread(Falter& ownerToServe);
    ~FalterBackgroundThread() override;

    void run() override;

    // Asks the thread to leave its loop and waits until it has, a running step included.
    void stop();

private:
    Falter* owner;
};

// The partitioned convolver whose background work runs on its own "audioBGThread". The audio thread
// hands work over by notifying the thread and, when it needs a result not yet finished, waits on
// the event `progressed`, which the thread signals after each piece of work.
class Falter : public fftfalter::DoubleFFTFalter
{
public:
    Falter();
    ~Falter() override;

    void beginBackgroundProcessing() override;
    void waitForBackgroundProcessing() override;

protected:
    void backgroundWorkProgressed() override;

    // For subclasses that override doBackgroundProcessing: their destructor must stop the thread
    // before their own part of the object goes, or a running step would outlive it.
    void stopBackgroundThread();

private:
    friend class FalterBackgroundThread;

    std::unique_ptr<FalterBackgroundThread> backgroundThread;
    juce::WaitableEvent progressed;
};
