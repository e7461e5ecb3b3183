#include "plugin/FeedHistory.h"

#include <algorithm>

void FeedHistory::prepare(size_t capacitySamples, int maxBlock)
{
    const juce::ScopedLock lock(storageLock);
    const auto block = static_cast<size_t>(std::max(maxBlock, 1));
    // Exactly as long as asked: rounded up to a power of two it would hold up to twice as much.
    const size_t size = capacitySamples + block;
    if (size != capacity)
    {
        for (auto& side : samples)
            side.reset(new std::atomic<double>[size]);
        capacity = size;
    }
    for (auto& side : samples)
        for (size_t i = 0; i < capacity; ++i)
            side[i].store(0.0, std::memory_order_relaxed);
    writeAhead = block;
    heldFrom.store(written.load(), std::memory_order_release);
}

void FeedHistory::write(int side, const double* block, int n) noexcept
{
    if (capacity == 0)
        return;
    auto* ring = samples[side].get();
    auto index = static_cast<size_t>(written.load(std::memory_order_relaxed) % capacity);
    // Release: a reader that sees an overwritten sample also sees that the end has moved past it.
    for (int i = 0; i < n; ++i)
    {
        ring[index].store(block[i], std::memory_order_release);
        index = index + 1 == capacity ? 0 : index + 1;
    }
}

std::uint64_t FeedHistory::firstIntactAt(std::uint64_t endPosition) const noexcept
{
    // A block being written may already overwrite up to writeAhead samples past the end.
    const std::uint64_t reach = capacity > writeAhead ? capacity - writeAhead : 0;
    const std::uint64_t overwritten = endPosition > reach ? endPosition - reach : 0;
    return std::max(overwritten, heldFrom.load(std::memory_order_acquire));
}

std::uint64_t FeedHistory::oldest() const
{
    const juce::ScopedLock lock(storageLock);
    return firstIntactAt(end());
}

void FeedHistory::read(int side, std::uint64_t from, double* destination, size_t count) const
{
    const juce::ScopedLock lock(storageLock);
    const auto endBefore = end();
    const auto intactBefore = firstIntactAt(endBefore);
    const auto* ring = samples[side].get();
    for (size_t i = 0; i < count; ++i)
    {
        const auto position = from + i;
        destination[i] = ring != nullptr && position >= intactBefore && position < endBefore
                             ? ring[position % capacity].load(std::memory_order_acquire)
                             : 0.0;
    }

    // The writer may have overtaken the read: what it could have overwritten meanwhile is lost.
    const auto intactAfter = firstIntactAt(end());
    for (size_t i = 0; i < count && from + i < intactAfter; ++i)
        destination[i] = 0.0;
}
