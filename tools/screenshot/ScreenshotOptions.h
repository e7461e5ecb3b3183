#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace corvalune::screenshot
{
struct ScreenshotOptions
{
    juce::StringPairArray settings; // parameter ID -> value in the parameter's own units
    juce::StringArray settingOrder;
    std::optional<float> scale;
    std::optional<juce::Point<int>> size;
    juce::String pluginPath;
    juce::String outputPath;
    bool showHelp = false;
};

// Parses the command line (without the program name); on failure returns nothing and
// sets error to a one-line reason.
std::optional<ScreenshotOptions> parseScreenshotOptions(const juce::StringArray& args, juce::String& error);

juce::String screenshotUsage();
} // namespace corvalune::screenshot
