/*
 * Command-line parsing for the screenshot tool: arguments are read left to right, value options
 * take the next argument, and the single non-option argument is the output PNG. Unlike the
 * renderer's parser, --help only sets a flag and parsing goes on, so later errors still fail.
 * Settings are kept in a map by ID with a separate first-seen order for applying them. After the
 * loop the output must be present unless help was asked for, and any output given must end in
 * .png.
 */
#include "screenshot/ScreenshotOptions.h"

#include <cmath>

namespace corvalune::screenshot
{
namespace
{
// Trims, accepts only a number's characters and then rejects a non-finite result.
bool parseNumber(const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.+-eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite(value);
}
} // namespace

juce::String screenshotUsage()
{
    return "usage: corvalune-screenshot [--set ID=VALUE ...] [--scale F] [--size WxH] [--plugin PATH] "
           "out.png\n"
           "  Opens the plug-in's window in a real top-level window and writes it as a PNG.\n"
           "  --set ID=VALUE  a parameter in its own units (dB, seconds, a chamber by index or name)\n"
           "  --scale F       the host's content scale factor, 0.5 to 4 (default 1)\n"
           "  --size WxH      ask for a window size in pixels\n"
           "  --plugin PATH   the .vst3 bundle (default: the build tree's, else ~/.vst3's)\n";
}

std::optional<ScreenshotOptions> parseScreenshotOptions(const juce::StringArray& args, juce::String& error)
{
    ScreenshotOptions options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Returns the next argument and advances the loop index past it, or sets error and returns
        // nothing at the end of the list.
        const auto needValue = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
            options.showHelp = true;
        else if (arg == "--set")
        {
            const auto value = needValue();
            if (!value)
                return std::nullopt;
            if (!value->contains("=") || value->upToFirstOccurrenceOf("=", false, false).trim().isEmpty())
            {
                error = "--set needs ID=VALUE, got '" + *value + "'";
                return std::nullopt;
            }
            const auto id = value->upToFirstOccurrenceOf("=", false, false).trim();
            // The first --set of an ID fixes its place in the order; later ones only replace the
            // value in the map.
            if (!options.settingOrder.contains(id))
                options.settingOrder.add(id);
            options.settings.set(id, value->fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (arg == "--scale")
        {
            const auto value = needValue();
            double scale = 0.0;
            if (!value)
                return std::nullopt;
            if (!parseNumber(*value, scale) || scale < 0.5 || scale > 4.0)
            {
                error = "--scale must be a number from 0.5 to 4, got '" + *value + "'";
                return std::nullopt;
            }
            options.scale = static_cast<float>(scale);
        }
        else if (arg == "--size")
        {
            const auto value = needValue();
            if (!value)
                return std::nullopt;
            // Splits at the first 'x' in any case, so "800X600" works; without an 'x' the whole
            // text becomes the width and the height is empty, which fails below.
            const auto w = value->upToFirstOccurrenceOf("x", false, true);
            const auto h = value->fromFirstOccurrenceOf("x", false, true);
            // Each side must be digits only and 50 to 8192: "1024x768" passes, while "1024x" and
            // "40x40" fail.
            if (!w.containsOnly("0123456789") || !h.containsOnly("0123456789") || w.isEmpty() ||
                h.isEmpty() || w.getIntValue() < 50 || h.getIntValue() < 50 || w.getIntValue() > 8192 ||
                h.getIntValue() > 8192)
            {
                error = "--size must be WxH in pixels, 50 to 8192 each, got '" + *value + "'";
                return std::nullopt;
            }
            options.size = juce::Point<int>(w.getIntValue(), h.getIntValue());
        }
        else if (arg == "--plugin")
        {
            const auto value = needValue();
            if (!value)
                return std::nullopt;
            options.pluginPath = *value;
        }
        else if (arg.startsWith("-") && arg.length() > 1)
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else if (options.outputPath.isEmpty())
            options.outputPath = arg;
        else
        {
            error = "more than one output file given";
            return std::nullopt;
        }
    }
    if (!options.showHelp && options.outputPath.isEmpty())
    {
        error = "no output file given";
        return std::nullopt;
    }
    // Case-insensitive, so "shot.PNG" passes; checked even when help was asked for.
    if (options.outputPath.isNotEmpty() && !options.outputPath.endsWithIgnoreCase(".png"))
    {
        error = "the output file must end in .png";
        return std::nullopt;
    }
    return options;
}
} // namespace corvalune::screenshot
