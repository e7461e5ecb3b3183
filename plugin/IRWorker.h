#pragma once

#include "engine/TwoStageFFTConvolver.h"
#include "preparation/DataBuffer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// One cell of the true-stereo matrix: convolves one input feed with the
// response from that input side to one output side. Two convolver slots, one
// live and one standby, let the preparation thread install a new convolver
// between two blocks while audio runs; a fade gain brings the first convolver
// in from silence and takes the agent out before it goes.
template <typename T> class IRWorker
{
public:
    using Convolver = fftfalter::DoubleFFTFalter;

    IRWorker(size_t inputSide, size_t outputSide) : inputIndex(inputSide), outputIndex(outputSide) {}

    virtual ~IRWorker()
    {
        clear();
        std::unique_ptr<Convolver> b, a;
        {
            const juce::ScopedLock lock(falterLock);
            b.reset(falterB.release());
            a.reset(falterA.release());
            liveSlotFilled = false;
        }
        b.reset();
        a.reset();
        const juce::ScopedLock lock(infoLock);
        impulseResponse = nullptr;
    }

    size_t getInputIndex() const noexcept { return inputIndex; }
    size_t getOutputIndex() const noexcept { return outputIndex; }

    // Whether the live slot holds a convolver; read by the audio path without the lock.
    bool hasLiveFalter() const noexcept { return liveSlotFilled.load(std::memory_order_acquire); }

    // Audio thread: numSamples of convolved, faded signal. input and output are
    // distinct. False, with silence in output, when no convolver is live.
    bool process(const T* input, T* output, size_t numSamples) noexcept
    {
        const juce::ScopedLock lock(falterLock);
        feedPosition += numSamples;
        Convolver* live = liveSlot().get();
        float step = fadeStep.load(std::memory_order_relaxed);

        if (live == nullptr || !(fadeGain > fadeThreshold || std::abs(step) > fadeThreshold))
        {
            for (size_t i = 0; i < numSamples; ++i)
                output[i] = T(0);
            fadeGain = 0.0f;
            fadeStep.store(0.0f, std::memory_order_relaxed);
            return live != nullptr;
        }

        live->process(input, output, numSamples);
        crossfadeFromOutgoing(input, output, numSamples);

        if (std::abs(step) > fadeThreshold || static_cast<double>(fadeGain) < 1.0 - fadeThreshold)
        {
            float g = fadeGain;
            for (size_t i = 0; i < numSamples; ++i)
            {
                g = juce::jlimit(0.0f, 1.0f, g + step);
                output[i] *= g;
            }
            fadeGain = g;
            // A fade ends at the limit it moves towards. Ending it at the
            // other one would let an empty block right after an installation
            // (gain still 0) cancel the fade-in and leave the agent mute.
            if ((step > 0.0f && static_cast<double>(g) > 1.0 - fadeThreshold) ||
                (step < 0.0f && g < fadeThreshold))
                fadeStep.store(0.0f, std::memory_order_relaxed);
        }
        return true;
    }

    // Where the agent's input stands, in the processor's count of feed samples:
    // every process call advances it, with or without a live convolver. An
    // installation's catch-up feeds the new convolver up to this position.
    void setFeedPosition(std::uint64_t position)
    {
        const juce::ScopedLock lock(falterLock);
        feedPosition = position;
    }

    // Preparation thread: makes an initialised convolver live. The convolver
    // that was live becomes the standby while the agent cross-fades from it, and
    // is deleted here at once when there is nothing to fade from (the agent not
    // running); the standby it displaces is deleted here too. Deleting happens
    // after the lock, so stopping a convolver's thread never holds up audio.
    void install(std::unique_ptr<Convolver> convolver, typename DataBuffer<T>::Ptr response)
    {
        install(std::move(convolver), std::move(response), [](Convolver&, std::uint64_t) {});
    }

    // The same, calling catchUp(convolver, feed position) under the lock just
    // before the swap, while no block can run: the place to feed the new
    // convolver the last input it has not heard yet, so that it continues
    // exactly where the live one is. Keep that work short: the agent's next
    // block waits for it.
    template <typename CatchUp>
    void install(std::unique_ptr<Convolver> convolver, typename DataBuffer<T>::Ptr response,
                 CatchUp&& catchUp)
    {
        noteInstallation(std::move(response));
        std::vector<std::unique_ptr<Convolver>> retired;
        retired.reserve(2); // nothing is allocated under the lock
        {
            const juce::ScopedLock lock(falterLock);
            if (convolver != nullptr)
                catchUp(*convolver, feedPosition);
            swapIn(std::move(convolver), retired);
        }
        retired.clear();
        fadeStep.store(fadeInStep, std::memory_order_relaxed);
    }

    // The same for the two agents of one input at once, whose convolvers share that input's
    // spectra and so must stay within a block of each other: no block runs between the two
    // hand-overs. catchUp(a, a's feed position, b, b's feed position) runs under both locks. Both
    // convolvers are given.
    template <typename CatchUp>
    static void installTogether(IRWorker& first, std::unique_ptr<Convolver> a,
                                typename DataBuffer<T>::Ptr aResponse, IRWorker& second,
                                std::unique_ptr<Convolver> b, typename DataBuffer<T>::Ptr bResponse,
                                CatchUp&& catchUp)
    {
        first.noteInstallation(std::move(aResponse));
        second.noteInstallation(std::move(bResponse));
        std::vector<std::unique_ptr<Convolver>> retired;
        retired.reserve(4); // nothing is allocated under the locks
        {
            // The audio thread never holds two agents' locks, so taking both cannot deadlock.
            const juce::ScopedLock secondLock(second.falterLock);
            const juce::ScopedLock firstLock(first.falterLock);
            catchUp(*a, first.feedPosition, *b, second.feedPosition);
            first.swapIn(std::move(a), retired);
            second.swapIn(std::move(b), retired);
        }
        retired.clear();
        first.fadeStep.store(fadeInStep, std::memory_order_relaxed);
        second.fadeStep.store(fadeInStep, std::memory_order_relaxed);
    }

    // Preparation thread: deletes the standby convolver once the cross-fade from it
    // has ended, so that a replaced convolver does not stay until the next
    // installation. The audio thread only lets go of it (it never frees memory or
    // stops a thread); this is where it goes. True while the cross-fade still
    // plays it: ask again later.
    bool releaseFadedStandby()
    {
        std::unique_ptr<Convolver> faded;
        {
            const juce::ScopedLock lock(falterLock);
            auto& standby = activeFalter == 1 ? falterB : falterA;
            if (standby == nullptr)
                return false;
            if (outgoing == standby.get())
                return true;
            faded = std::move(standby);
        }
        return false;
    }

    // Starts the fade to silence without waiting for it.
    void beginFadeOut() noexcept { fadeStep.store(-fadeInStep, std::memory_order_relaxed); }

    bool isSilent() const noexcept
    {
        const juce::ScopedLock lock(falterLock);
        return fadeGain < fadeThreshold;
    }

    // Fades out (waiting up to maxWaitMs for audio to carry the fade) and
    // empties the agent: silent from the next block on.
    void clear(int maxWaitMs = 100)
    {
        beginFadeOut();
        for (int waited = 0; waited < maxWaitMs && !isSilent(); ++waited)
            juce::Thread::sleep(1);

        std::unique_ptr<Convolver> taken;
        {
            // The live convolver becomes the standby and the emptied standby slot the
            // live one (the standby may already be empty: faded convolvers are released).
            const juce::ScopedLock lock(falterLock);
            auto& standby = activeFalter == 1 ? falterB : falterA;
            if (liveSlot() != nullptr)
            {
                outgoing = nullptr;
                outgoingRemaining = 0;
                taken = std::move(standby);
                activeFalter = activeFalter == 1 ? 2 : 1;
                liveSlotFilled = false;
            }
        }
        taken.reset();
        const juce::ScopedLock lock(infoLock);
        impulseResponse = nullptr;
    }

    // The convolver copies its response into its own spectra, so the agent keeps the
    // response itself only when asked to (for tests and diagnostics): it would cost as
    // much memory again as the decoded chamber. Its length is always known.
    void setKeepsResponse(bool keep) noexcept { keepsResponse.store(keep); }
    typename DataBuffer<T>::Ptr getImpulseResponse() const
    {
        const juce::ScopedLock lock(infoLock);
        return impulseResponse;
    }
    size_t getResponseLength() const
    {
        const juce::ScopedLock lock(infoLock);
        return responseLength;
    }
    // How many convolvers have been installed so far.
    std::uint64_t getInstallCount() const
    {
        const juce::ScopedLock lock(infoLock);
        return installCount;
    }

    // For tests and diagnostics: which slot is live (1 = A) and the fade state.
    int getActiveSlot() const
    {
        const juce::ScopedLock lock(falterLock);
        return activeFalter;
    }
    Convolver* getLiveFalter() const
    {
        const juce::ScopedLock lock(falterLock);
        return liveSlot().get();
    }
    Convolver* getStandbyFalter() const
    {
        const juce::ScopedLock lock(falterLock);
        return (activeFalter == 1 ? falterB : falterA).get();
    }
    float getFadeGain() const
    {
        const juce::ScopedLock lock(falterLock);
        return fadeGain;
    }
    float getFadeStep() const noexcept { return fadeStep.load(std::memory_order_relaxed); }

    static constexpr float fadeInStep = 0.05f;
    // How long the cross-fade from a replaced convolver to its successor lasts.
    static constexpr int crossfadeSamples = 4096;

private:
    static constexpr float fadeThreshold = 1e-4f;
    static constexpr size_t scratchSize = 1024;

    void noteInstallation(typename DataBuffer<T>::Ptr response)
    {
        const juce::ScopedLock lock(infoLock);
        responseLength = response != nullptr ? response->samples.size() : 0;
        ++installCount;
        impulseResponse = keepsResponse.load() ? std::move(response) : nullptr;
    }

    // Under falterLock: makes the convolver live. What it displaces goes to `retired` (two places
    // reserved), for the caller to delete after the lock, so that stopping a convolver's thread
    // never holds up audio.
    void swapIn(std::unique_ptr<Convolver> convolver, std::vector<std::unique_ptr<Convolver>>& retired)
    {
        std::unique_ptr<Convolver> displaced;
        if (activeFalter == 1)
        {
            displaced = std::move(falterB);
            falterB = std::move(convolver);
            activeFalter = 2;
        }
        else
        {
            displaced = std::move(falterA);
            falterA = std::move(convolver);
            activeFalter = 1;
        }
        liveSlotFilled = liveSlot() != nullptr;
        retired.push_back(std::move(displaced));

        // A running agent cross-fades from the previous convolver, now standby, to the new
        // one: a switch between two responses would click.
        auto& previous = activeFalter == 1 ? falterB : falterA;
        const bool running = fadeGain > 1.0f - fadeThreshold;
        outgoing = running ? previous.get() : nullptr;
        outgoingRemaining = outgoing != nullptr ? crossfadeSamples : 0;
        if (outgoing == nullptr)
            retired.push_back(std::move(previous));
    }

    // Mixes the replaced convolver's output in, its share falling linearly from 1 to 0 over
    // crossfadeSamples while the new convolver's rises.
    void crossfadeFromOutgoing(const T* input, T* output, size_t numSamples) noexcept
    {
        for (size_t done = 0; done < numSamples && outgoing != nullptr;)
        {
            const size_t n = std::min(scratchSize, numSamples - done);
            outgoing->process(input + done, outgoingScratch.data(), n);
            for (size_t i = 0; i < n; ++i)
            {
                const T share =
                    outgoingRemaining > 0 ? static_cast<T>(outgoingRemaining) / crossfadeSamples : T(0);
                output[done + i] += share * (outgoingScratch[i] - output[done + i]);
                if (outgoingRemaining > 0)
                    --outgoingRemaining;
            }
            done += n;
            if (outgoingRemaining == 0)
                outgoing = nullptr;
        }
    }

    std::unique_ptr<Convolver>& liveSlot() noexcept { return activeFalter == 1 ? falterA : falterB; }
    const std::unique_ptr<Convolver>& liveSlot() const noexcept
    {
        return activeFalter == 1 ? falterA : falterB;
    }

    const uint64_t inputIndex;
    const uint64_t outputIndex;
    juce::CriticalSection infoLock;
    typename DataBuffer<T>::Ptr impulseResponse; // only while keepsResponse
    size_t responseLength = 0;                   // under infoLock, like the two below
    std::uint64_t installCount = 0;
    std::atomic<bool> keepsResponse{false};
    juce::CriticalSection falterLock;
    std::unique_ptr<Convolver> falterA;
    std::unique_ptr<Convolver> falterB;
    int activeFalter = 1;
    float fadeGain = 0.0f;
    std::atomic<float> fadeStep{0.0f};
    std::atomic<bool> liveSlotFilled{false};
    Convolver* outgoing = nullptr; // the standby convolver while it fades out, under falterLock
    int outgoingRemaining = 0;
    std::uint64_t feedPosition = 0; // under falterLock
    std::array<T, scratchSize> outgoingScratch{};

    JUCE_DECLARE_NON_COPYABLE(IRWorker)
};
