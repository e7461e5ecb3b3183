#pragma once

#include <atomic>
#include <cstddef>

// Counts calls of the global operator new (every form) made on any thread while armed.
namespace allocationcounter
{
void arm();
void disarm();
size_t count();

struct ScopedCount
{
    ScopedCount() { arm(); }
    ~ScopedCount() { disarm(); }
    size_t allocations() const { return count(); }
};
} // namespace allocationcounter
