/*
 * Keeps the slot bookkeeping of an input-spectrum ring that two convolvers can share. Each slot
 * carries two tags, each one more than a block number: the block the slot was last claimed for,
 * and the block last completely copied into it. store claims a slot with a compare-exchange,
 * copies the spectrum and then publishes the stored tag. waitUntilStored and holds only read those
 * tags, so a reader can tell a finished copy from one still in progress or from a slot taken by
 * another block.
 */
#include "engine/InputSpectraRing.h"

#include <algorithm>
#include <thread>

namespace fftfalter
{

void InputSpectraRing::resize(size_t slots, size_t bins)
{
    spectra.resize(slots, bins);
    // New tag arrays put every slot back at tag 0, which holds() reads as a block before the
    // first.
    claimed.reset(slots > 0 ? new std::atomic<uint64_t>[slots] : nullptr);
    stored.reset(slots > 0 ? new std::atomic<uint64_t>[slots] : nullptr);
    for (size_t s = 0; s < slots; ++s)
    {
        claimed[s].store(0, std::memory_order_relaxed);
        stored[s].store(0, std::memory_order_relaxed);
    }
}

void InputSpectraRing::shareBetween(std::shared_ptr<InputSpectraRing>& first,
                                    std::shared_ptr<InputSpectraRing>& second, size_t partitions, size_t bins,
                                    size_t largestLead)
{
    first = std::make_shared<InputSpectraRing>();
    // Slot count is partitions plus ceil(largestLead / bins), at least one. For example, 8
    // partitions, 256 bins and a lead of 600 give 8 + 3 = 11 slots; a lead of 0 gives 9.
    first->resize(partitions + std::max<size_t>(1, (largestLead + bins - 1) / bins), bins);
    // Both pointers now own the same ring.
    second = first;
}

bool InputSpectraRing::store(uint64_t block, const double* re, const double* im)
{
    const size_t slot = slotOf(static_cast<int64_t>(block));
    // Tags are offset by one so that 0 can mean no block: block 0 has tag 1.
    const uint64_t tag = block + 1;
    uint64_t previous = claimed[slot].load(std::memory_order_acquire);
    // A failed exchange reloads `previous`, so the loop ends as soon as the slot is claimed for
    // this block or a later one.
    while (previous < tag)
    {
        // Acquire: the reads of the block this one replaces, which the sharer has finished with
        // (the callers' own hand-overs order them), come before the copy.
        if (claimed[slot].compare_exchange_weak(previous, tag, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
        {
            spectra.store(slot, re, im);
            stored[slot].store(tag, std::memory_order_release);
            return true;
        }
    }
    // True when the sharer claimed this same block and copies it for both convolvers; false when a
    // later block took the slot.
    return previous == tag;
}

bool InputSpectraRing::waitUntilStored(uint64_t block) const
{
    const size_t slot = slotOf(static_cast<int64_t>(block));
    const uint64_t tag = block + 1;
    for (;;)
    {
        // The acquire pairs with the release in store, so the copied spectrum is visible once the
        // tag matches.
        if (stored[slot].load(std::memory_order_acquire) == tag)
            return true;
        // The slot was never claimed for this block, or it has since been claimed for another one,
        // so waiting would not help.
        if (claimed[slot].load(std::memory_order_acquire) != tag)
            return false;
        // Claimed by the sharer and being copied: a copy of one spectrum.
        std::this_thread::yield();
    }
}

bool InputSpectraRing::holds(int64_t block) const
{
    // A negative block maps to tag 0, so it matches only a slot that no block has claimed.
    const uint64_t tag = block >= 0 ? static_cast<uint64_t>(block) + 1 : 0;
    return claimed[slotOf(block)].load(std::memory_order_acquire) == tag;
}

} // namespace fftfalter
