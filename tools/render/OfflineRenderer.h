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

    // Returns an empty string on success, else a one-line error.
    static juce::String render(const RenderOptions& options, const juce::String& buildTreeBundle,
                               const ProgressCallback& progress);
};
} // namespace corvalune::render
