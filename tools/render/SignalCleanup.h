#pragma once

#include <juce_core/juce_core.h>

namespace corvalune::render
{
// While a temporary output file exists, SIGINT, SIGTERM and SIGHUP remove it
// before the process ends as the signal asks, so an interrupted render leaves
// nothing behind. One file at a time.
class RemoveOnSignal
{
public:
    explicit RemoveOnSignal(const juce::File& temporary);
    ~RemoveOnSignal();

    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};
} // namespace corvalune::render
