#pragma once

#include <juce_core/juce_core.h>

// Parameter IDs in index order. The order is part of the saved state and the
// preparation thread reads chamber, stretch and pre-delay by index.
namespace ParameterIds
{
inline constexpr const char* chamber = "chamber";
inline constexpr const char* stretch = "stretch";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* dryWet = "dryWet";
inline constexpr const char* input = "input";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* preEQ = "preEQ";

enum Index
{
    chamberIndex = 0,
    stretchIndex,
    predelayIndex,
    dryWetIndex,
    inputIndex,
    bypassIndex,
    preEQIndex,
    count
};

// The chamber choices, in the order of the chamber index.
inline juce::StringArray chamberNames()
{
    return {"Beautiful Smooth Chamber", "Thick Smooth Chamber", "Classic Chamber", "Old Mid-Range Chamber",
            "Bright Sun Chamber",       "Main Studio Room",     "Reflective Room", "Small Dry Room",
            "Deep Lush Plate",          "Digital Buddha"};
}
} // namespace ParameterIds
