#pragma once

#include <cstddef>

// Counts heap allocations and releases made by the calling thread while armed,
// through replacements of the global operators new and delete in this test executable.
namespace AllocationCounter
{
void arm();
std::size_t disarm();       // returns the allocations seen since arm()
std::size_t releasesSeen(); // the deletes seen between the last arm() and disarm()
} // namespace AllocationCounter
