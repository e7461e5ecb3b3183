#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread while armed, through a
// replacement of the global operator new in this test executable.
namespace AllocationCounter
{
void arm();
std::size_t disarm(); // returns the allocations seen since arm()
} // namespace AllocationCounter
