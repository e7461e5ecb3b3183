#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvalune::render
{
struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

struct RenderOptions
{
    juce::Array<ParameterSetting> settings;
    int blockSize = 512;
    std::optional<double> tailSeconds;
    juce::String pluginPath;
    juce::String inputPath;
    juce::String outputPath;
    // The output file's samples: 16 or 24-bit integer, or 32-bit float.
    int outputBits = 24;
    bool floatingPointOutput = false;
    bool showHelp = false;
};

// Parses the command line (without the program name). On failure returns
// nothing and sets error to a one-line reason.
std::optional<RenderOptions> parseRenderOptions(const juce::StringArray& args, juce::String& error);

juce::String renderUsage();

// A path from the command line as a file: relative paths (also "./x" and
// "../x") are taken from the current directory.
juce::File fileFromArgument(const juce::String& path);

// True for text made only of a number's characters, with at least one digit.
bool looksLikeNumber(const juce::String& text);
} // namespace corvalune::render
