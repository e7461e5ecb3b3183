/*
 * Command-line parsing for the renderer: arguments are read left to right into a RenderOptions,
 * each value-taking option consumes the next argument, and anything not starting with "--" is
 * collected as a positional file. Exactly two positionals are required, input then output. The
 * number test here is also used by the parameter conversion.
 */
#include "render/RenderOptions.h"

namespace corvalune::render
{
bool looksLikeNumber(const juce::String& text)
{
    // A loose character check: "1e3" and "-0.5" pass, while "inf", "nan" and an empty string fail;
    // the order of signs, points and exponents is not checked.
    return text.isNotEmpty() && text.containsOnly("0123456789.+-eE") && text.containsAnyOf("0123456789");
}

juce::File fileFromArgument(const juce::String& path)
{
    // Absolute paths are used as given; others resolve against the working directory at the time
    // of the call.
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

juce::String renderUsage()
{
    return "usage: corvalune-render [--set ID=VALUE ...] [--block N] [--tail SECONDS] [--bits 16|24|32f] "
           "[--plugin PATH] in.wav out.wav\n"
           "  --set ID=VALUE  parameter in its own units: chamber (index 0-9 or name), stretch (0.1-2),\n"
           "                  predelay (0-1 s), dryWet (0-1), input (-20 to 6 dB), bypass (0/1), preEQ "
           "(0-5)\n"
           "  --block N       host block size in samples (default 512)\n"
           "  --tail SECONDS  ringing-out time after the input (default: the plug-in's reported tail,\n"
           "                  or until the output has decayed below -120 dBFS when it reports none)\n"
           "  --bits 16|24|32f  the output's samples: 16 or 24-bit integer (default 24) or 32-bit float,\n"
           "                  which keeps peaks above full scale\n"
           "  --plugin PATH   the Corvalune.vst3 bundle (default: the build tree's, else ~/.vst3)\n";
}

std::optional<RenderOptions> parseRenderOptions(const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument into value by advancing the loop index; at the end of
        // the list it sets error naming the option.
        const auto needValue = [&](juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };

        juce::String value;
        if (arg == "--help" || arg == "-h")
        {
            // Help returns at once, so arguments after it, valid or not, are ignored and no files
            // are required.
            options.showHelp = true;
            return options;
        }
        if (arg == "--set")
        {
            if (!needValue(value))
                return std::nullopt;
            if (!value.contains("=") || value.upToFirstOccurrenceOf("=", false, false).trim().isEmpty())
            {
                error = "--set expects ID=VALUE, got '" + value + "'";
                return std::nullopt;
            }
            // Splits at the first '=' so the value may itself contain '='; an empty value is kept
            // for later checks, and repeated IDs are all kept in order.
            options.settings.add({value.upToFirstOccurrenceOf("=", false, false).trim(),
                                  value.fromFirstOccurrenceOf("=", false, false).trim()});
        }
        else if (arg == "--block")
        {
            if (!needValue(value))
                return std::nullopt;
            // Digits only, so signs, spaces and fractions fail; the range check runs on the parsed
            // int, 1 to 65536.
            if (!value.containsOnly("0123456789") || value.isEmpty() || value.getIntValue() < 1 ||
                value.getIntValue() > 65536)
            {
                error = "--block expects a whole number of samples from 1 to 65536, got '" + value + "'";
                return std::nullopt;
            }
            options.blockSize = value.getIntValue();
        }
        else if (arg == "--tail")
        {
            if (!needValue(value))
                return std::nullopt;
            // Accepts 0 to 3600 seconds; without --tail, tailSeconds stays empty, which the usage
            // text ties to the plug-in's reported tail.
            if (!looksLikeNumber(value) || value.getDoubleValue() < 0.0 || value.getDoubleValue() > 3600.0)
            {
                error = "--tail expects seconds from 0 to 3600, got '" + value + "'";
                return std::nullopt;
            }
            options.tailSeconds = value.getDoubleValue();
        }
        else if (arg == "--bits")
        {
            if (!needValue(value))
                return std::nullopt;
            if (value != "16" && value != "24" && value != "32f")
            {
                error = "--bits expects 16, 24 or 32f, got '" + value + "'";
                return std::nullopt;
            }
            // "32f" reads as 32 through getIntValue, so outputBits ends up 16, 24 or 32 and
            // floatingPointOutput marks the float case.
            options.floatingPointOutput = value == "32f";
            options.outputBits = value.getIntValue();
        }
        else if (arg == "--plugin")
        {
            if (!needValue(value))
                return std::nullopt;
            options.pluginPath = value;
        }
        else if (arg.startsWith("--"))
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else
        {
            positional.add(arg);
        }
    }

    // Checked after the loop so options may come before, between or after the two files.
    if (positional.size() != 2)
    {
        error = "expected an input and an output file";
        return std::nullopt;
    }
    options.inputPath = positional[0];
    options.outputPath = positional[1];
    return options;
}
} // namespace corvalune::render
