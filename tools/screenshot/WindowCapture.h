#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvalune::screenshot
{
// Reads what an X window shows, its child windows included (a plug-in draws into
// a window of its own inside the host's). Empty on failure.
juce::Image captureXWindow(void* nativeWindowHandle, int width, int height);
} // namespace corvalune::screenshot
