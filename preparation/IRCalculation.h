#pragma once

#include "preparation/ChamberCache.h"
#include "preparation/DataBuffer.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class VodovuzIredivAudioProcessor;
class Falter;
class ConvolverPriming;

// The background thread that turns the selected chamber into four ready-to-run
// convolvers: import (decoded chambers shared with the other processors of the
// process), stretch by resampling, common length, one Falter per agent primed
// with the recent feed, hand-over. The pre-delay is not part of the responses:
// the processor delays the feeds. Between passes it deletes the convolvers that
// the agents no longer play, so that audio never frees them.
//
// Requests never block their caller, which may be the host's audio thread
// automating chamber, stretch or pre-delay: a request interrupts the pass in
// progress at its next stop test, and a burst of requests coalesces into one
// pass with the latest values.
class IRCalculation : public juce::Thread
{
public:
    using BufferPtr = DataBuffer<double>::Ptr;

    // With the cache shared by every processor of the process, or with the given one.
    explicit IRCalculation(VodovuzIredivAudioProcessor& processorToServe);
    IRCalculation(VodovuzIredivAudioProcessor& processorToServe, ChamberCache& cacheToUse);
    ~IRCalculation() override;

    // Asks for a new pass over the current parameter values; returns at once.
    void requestPass(bool quick);

    // Waits until every pass requested so far has ended (installed, failed or
    // superseded); false if the time ran out first.
    bool waitUntilIdle(int timeoutMs);
    bool isIdle() const noexcept { return handledGeneration.load() == requestedGeneration.load(); }

    void run() override;

    // The first channelCount channels of a side's file (empty when it cannot be read), and
    // the file's rate.
    std::vector<ChamberSamples> importBinaryAudio(int side, int channelCount, double& sampleRate) const;
    BufferPtr changeSampleRate(const BufferPtr& buffer, double sourceRate, double targetRate,
                               bool quick) const;
    void unifyBufferSize(std::vector<BufferPtr>& buffers) const;

    // What the cache holds and how often this preparation decoded a chamber file,
    // for tests and diagnostics; only meaningful while the thread is idle.
    bool isChamberCached(int chamber) const;
    int getImportCount() const noexcept { return importCount.load(); }
    ChamberCache& getChamberCache() const noexcept { return cache; }
    // The decoded chamber this preparation holds: the one its latest pass used, until no
    // pass has run for the hold time.
    DecodedChamber::Ptr getHeldChamber() const;

    // A drag or a run of chamber changes reuses the decoded chamber from pass to pass; once
    // no pass has run for this long the preparation lets go of it, and the cache forgets it
    // when no other processor holds it. The next pass decodes it again (a few tens of
    // milliseconds for the longest chamber; its loudness measure is kept).
    static constexpr int defaultChamberHoldMs = 3000;
    void setChamberHoldMs(int ms)
    {
        chamberHoldMs.store(ms);
        notify();
    }

    bool quickResampling = false;

protected:
    // True when the pass in progress must end early: the thread is asked to
    // exit or a newer pass was requested. Virtual so tests can interrupt.
    virtual bool shouldStop() const;

private:
    // The new convolvers of a pass, one per agent, with their primings; ready when built and primed
    // (or left empty for an empty response), sharing when they keep one copy of their input's
    // spectra with their partner.
    struct NewConvolvers
    {
        explicit NewConvolvers(size_t agents);
        ~NewConvolvers();
        std::vector<std::unique_ptr<Falter>> convolvers;
        std::vector<std::unique_ptr<ConvolverPriming>> primings;
        std::vector<char> ready;
        std::vector<char> sharing;
    };

    void runPass();
    // Builds and primes the convolvers of the agents that read one input.
    void buildConvolversOf(size_t input, size_t primeLength, NewConvolvers& built);
    // Hands every built convolver to its agent, the two that share their spectra together.
    void handOver(NewConvolvers& built);
    DecodedChamber::Ptr importChamber(); // the pass's chamber, or null
    // Deletes the agents' standby convolvers that no longer sound; true while some
    // cross-fade still plays one.
    bool releaseFadedConvolvers();
    // Lets go of the held chamber once the hold time has passed; else the milliseconds
    // left (-1 when nothing is held).
    int letGoOfIdleChamber();

    VodovuzIredivAudioProcessor& processor;
    juce::SharedResourcePointer<ChamberCache> sharedCache;
    ChamberCache& cache;
    mutable std::mutex heldLock; // the held chamber, read by tests and diagnostics
    DecodedChamber::Ptr heldChamber;
    juce::uint32 lastPassEndMs = 0; // the thread's own
    std::atomic<int> chamberHoldMs{defaultChamberHoldMs};
    std::vector<BufferPtr> irBuffers;

    int passChamber = -1;
    std::atomic<std::uint64_t> requestedGeneration{0};
    std::atomic<std::uint64_t> handledGeneration{0};
    std::atomic<std::uint64_t> passGeneration{0};
    std::atomic<bool> quickRequested{false};
    juce::WaitableEvent passEnded;
    mutable std::atomic<int> importCount{0};

    JUCE_DECLARE_NON_COPYABLE(IRCalculation)
};
