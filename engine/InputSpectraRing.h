#pragma once

#include "engine/ChunkedSpectra.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fftfalter
{

// The spectra of the most recent input blocks of a uniformly partitioned convolver, a ring: block b
// lies in slot (-b) mod size, so that the blocks before it follow it in slot order. Two convolvers
// that read the same input (with the same block length) can keep one ring between them: each
// transforms every block for its own product, and whichever finishes a block first stores its
// spectrum for both. A slot remembers which block it was claimed for and which block it holds, so
// that the other convolver can tell the stored block from an older or a newer one.
class InputSpectraRing
{
public:
    // `slots` spectra of bins + 1 values, all zero and standing for blocks before the first.
    void resize(size_t slots, size_t bins);

    // Gives two convolvers with blocks of `bins` samples, reading up to `partitions` blocks back,
    // one ring between them, for either of them to run up to `largestLead` samples ahead of the
    // other: one that is ahead may store ceil(lead / block) blocks past those the other still
    // reads, so the ring has that many slots more (at least one: the one behind reads a block later
    // than its own stores would allow).
    static void shareBetween(std::shared_ptr<InputSpectraRing>& first,
                             std::shared_ptr<InputSpectraRing>& second, size_t partitions, size_t bins,
                             size_t largestLead);

    size_t size() const { return spectra.size(); }
    // Blocks before the first (negative) lie in the slots that no block has claimed yet.
    size_t slotOf(int64_t block) const
    {
        const auto slots = static_cast<int64_t>(size());
        return static_cast<size_t>(((-block) % slots + slots) % slots);
    }
    const ChunkedSpectra& getSpectra() const { return spectra; }

    // Stores block `block` unless another convolver has stored or is storing it. False when the slot
    // has already been claimed for a later block: a sharer ran more than the ring's spare slots
    // ahead.
    bool store(uint64_t block, const double* re, const double* im);

    // Waits while a sharer is still copying the block into its slot; false when the slot holds
    // another block.
    bool waitUntilStored(uint64_t block) const;

    // Whether the block's slot holds it and has not been claimed for a later one (for a block
    // before the first: whether no block has claimed it yet).
    bool holds(int64_t block) const;

private:
    ChunkedSpectra spectra;
    // Per slot, one more than the block last claimed / completely stored; 0 for none.
    std::unique_ptr<std::atomic<uint64_t>[]> claimed;
    std::unique_ptr<std::atomic<uint64_t>[]> stored;
};

} // namespace fftfalter
