#pragma once

#include "render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace corvalune::render
{
// Renders a file through a loaded plug-in offline: the input, then a ringing-
// out tail. The output is written to a temporary file beside the target and
// moved into place only when everything succeeded.
class OfflineRenderer
{
public:
    using ProgressCallback = std::function<void(double fraction)>;

    // What the user should hear about a render that succeeded.
    struct Report
    {
        juce::StringArray warnings;
        juce::int64 clippedSamples = 0; // samples beyond full scale in an integer output
    };

    // Returns an empty string on success, else a one-line error.
    static juce::String render(const RenderOptions& options, const juce::String& buildTreeBundle,
                               const ProgressCallback& progress, Report& report);
};
} // namespace corvalune::render
