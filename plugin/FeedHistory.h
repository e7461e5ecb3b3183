#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The recent input of the convolvers, per input side, counted in samples since
// the processor was made. A new convolver is fed the stretch of it that its
// response reaches back over before it takes over (primed), so a change of
// chamber or stretch does not start the reverb again from silence.
//
// The audio thread writes; the preparation thread reads while audio runs. The
// samples are atomics, and a reader that was overtaken by the writer gets
// silence for the overwritten part instead of a mix of old and new samples.
class FeedHistory
{
public:
    // Allocates and empties; what was written before is no longer held. Not
    // concurrent with write or advance (the host does not process while it
    // prepares); readers wait for it.
    void prepare(size_t capacitySamples, int maxBlock);

    // Audio thread: stores a block of one side after the last readable sample,
    // then advance makes the block readable on both sides, before the agents
    // convolve it. Once every agent has, commit says so. A block is at most the
    // maxBlock given to prepare.
    void write(int side, const double* samples, int n) noexcept;
    void advance(int n) noexcept
    {
        written.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
    }
    void commit(int n) noexcept
    {
        committed.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
    }

    // The position after the last readable sample.
    std::uint64_t end() const noexcept { return written.load(std::memory_order_acquire); }
    // The position every agent has convolved up to: a convolver primed beyond
    // it could hear the agent's block in progress twice.
    std::uint64_t committedEnd() const noexcept { return committed.load(std::memory_order_acquire); }
    // The first position still held. Not for the audio thread (it waits for prepare).
    std::uint64_t oldest() const;

    // Copies positions [from, from + count) of one side. Positions that are not
    // held (not yet written, before the last prepare, or overwritten) read as 0.
    void read(int side, std::uint64_t from, double* destination, size_t count) const;

    size_t getCapacity() const noexcept { return capacity; }

private:
    std::uint64_t firstIntactAt(std::uint64_t endPosition) const noexcept;

    mutable juce::CriticalSection storageLock; // prepare against readers; never taken by the audio thread
    std::unique_ptr<std::atomic<double>[]> samples[2];
    size_t capacity = 0;
    size_t writeAhead = 0; // how far a block being written reaches past end()
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> committed{0};
    std::atomic<std::uint64_t> heldFrom{0};
};
