#pragma once

#include "preparation/DataBuffer.h"

#include <cstddef>
#include <functional>

// Converts one impulse response from sourceRate to targetRate. The result has exactly
// getConvertedLength(...) samples and is a new buffer; the given buffer is never modified.
//
// quick == true: the framework's linear-interpolating resampler, block by block. Rates equal
// within 1e-7 return the given buffer itself.
// quick == false: a linear-phase band-limited conversion in one streaming pass, time-aligned
// with the input (see docs/resampling.md for its pass band and stop-band attenuation).
//
// Returns null for a null buffer, for rates that are not finite and positive, or when
// shouldStop() turns true; it is asked before every block of 8192 samples, in both modes.
DataBuffer<double>::Ptr convertSampleRate(const DataBuffer<double>::Ptr& buffer, double sourceRate,
                                          double targetRate, bool quick,
                                          const std::function<bool()>& shouldStop);

// ceil(length / (sourceRate / targetRate)): the number of samples a conversion yields.
size_t getConvertedLength(size_t length, double sourceRate, double targetRate);
