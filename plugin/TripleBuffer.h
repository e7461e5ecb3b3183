#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

// Hands the newest value from writer threads to one real-time reader without
// locks, waiting or allocation on the reader's side. Three slots: the reader
// owns one, the writer fills one, and the third sits in the middle holding the
// newest finished value; each side swaps its slot with the middle one
// atomically. Writers take turns on a mutex the reader never touches.
template <typename Value> class TripleBuffer
{
    static_assert(std::is_trivially_copyable_v<Value>, "values are copied between threads as plain data");

public:
    explicit TripleBuffer(const Value& initial = {}) noexcept
    {
        for (auto& slot : slots)
            slot = initial;
    }

    // Any thread but the reader's.
    void write(const Value& value)
    {
        const std::lock_guard<std::mutex> lock(writerTurn);
        slots[writeSlot] = value;
        writeSlot = middle.exchange(writeSlot | freshBit, std::memory_order_acq_rel) & slotMask;
    }

    // The reader's thread only: the newest value written, or the one read last.
    const Value& read() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & freshBit) != 0)
            readSlot = middle.exchange(readSlot, std::memory_order_acq_rel) & slotMask;
        return slots[readSlot];
    }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshBit = 4;

    Value slots[3];
    int writeSlot = 0;
    int readSlot = 1;
    std::atomic<int> middle{2};
    std::mutex writerTurn;
};
