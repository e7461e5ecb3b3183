#pragma once

#include <juce_core/juce_core.h>

// Ways a saved state block can be damaged or forged, for the state fuzzer.
// Each takes the plug-in's own block (as its VST3 component writes it: JUCE's
// binary XML framing, then JUCE's private-data trailer) and returns a mutant.
namespace StateMutations
{
struct Mutant
{
    juce::MemoryBlock block;
    const char* kind = "";
};

// The names of the plug-in's parameters, used to forge attributes.
Mutant mutate(const juce::MemoryBlock& valid, const juce::StringArray& parameterNames, juce::Random& random);
} // namespace StateMutations
