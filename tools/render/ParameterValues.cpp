/*
 * Converts a command-line value in a parameter's own units into the 0-to-1 value the host sets,
 * reading everything from the plug-in's text for normalised positions. A parameter with 2 to 64
 * steps whose text at 0 is not numeric is treated as a list of names, matched by index or by name
 * in any case. Any other parameter takes a number, checked against the numbers its texts show at 0
 * and 1, then round-tripped through getValueForText and getText to confirm the plug-in can hold
 * it. Each rejection fills error and returns nothing.
 */
#include "render/ParameterValues.h"

#include "render/RenderOptions.h"

#include <cmath>

namespace corvalune::render
{
namespace
{
// A stepped parameter whose first entry reads as a number ("0", "-20") counts as numeric, so it is
// set by its value rather than by index.
bool hasNumericText(juce::AudioProcessorParameter& parameter, float normalised)
{
    return looksLikeNumber(parameter.getText(normalised, 100).trim());
}

// Above this many steps a stepped parameter is handled as numeric, which also bounds the list of
// names put into the error message.
constexpr int maxNamedSteps = 64;
} // namespace

std::optional<float> normalisedValueFor(juce::AudioProcessorParameter& parameter, const juce::String& value,
                                        juce::String& error)
{
    const auto id = parameter.getName(100);
    const int steps = parameter.getNumSteps();
    const bool named = steps >= 2 && steps <= maxNamedSteps && !hasNumericText(parameter, 0.0f);

    if (named)
    {
        // A choice (or switch): by index, or by its name in any case.
        if (looksLikeNumber(value))
        {
            const double index = value.getDoubleValue();
            // Rejects fractions and anything outside 0 to steps-1: with 4 steps, index 3 is
            // allowed while 3.5 and 4 fail.
            if (index != std::floor(index) || index < 0 || index >= steps)
            {
                error = "value '" + value + "' for " + id + " is out of range: an index from 0 to " +
                        juce::String(steps - 1) + " or a name";
                return std::nullopt;
            }
            // Indices map evenly across 0 to 1: with 4 steps, index 2 gives 2/3.
            return static_cast<float>(index / (steps - 1));
        }
        juce::StringArray names;
        for (int i = 0; i < steps; ++i)
        {
            // Each name is read at its step's exact position; the first case-insensitive match
            // wins, so a repeated name picks the lower index.
            const float normalised = static_cast<float>(i) / static_cast<float>(steps - 1);
            const auto name = parameter.getText(normalised, 100).trim();
            if (name.equalsIgnoreCase(value))
                return normalised;
            names.add("'" + name + "'");
        }
        error = "unknown value '" + value + "' for " + id + ": expected an index or one of " +
                names.joinIntoString(", ");
        return std::nullopt;
    }

    if (!looksLikeNumber(value))
    {
        error = "value '" + value + "' for " + id + " is not a number";
        return std::nullopt;
    }

    const double minimum = parameter.getText(0.0f, 100).getDoubleValue();
    const double maximum = parameter.getText(1.0f, 100).getDoubleValue();
    const double number = value.getDoubleValue();
    // The slack scales with the range: for -20 to 6 dB it is 2.6e-5, so a bound typed as the
    // plug-in displays it still passes after the text's rounding.
    const double tolerance = 1e-6 * std::max(1.0, std::abs(maximum - minimum));
    if (!(number >= minimum - tolerance && number <= maximum + tolerance))
    {
        error = "value " + value + " for " + id + " is out of range " + juce::String(minimum) + " to " +
                juce::String(maximum);
        return std::nullopt;
    }

    // The plug-in's own text for the value it would take shows whether the
    // value is one it can hold (an integer parameter cannot hold 2.5).
    const float normalised = juce::jlimit(0.0f, 1.0f, parameter.getValueForText(value));
    const double held = parameter.getText(normalised, 100).getDoubleValue();
    // Allows 1e-4 of the range, at least 1e-4: for a 0-to-1 range, if the plug-in holds 0.5, then
    // 0.50004 passes and 0.5002 fails.
    if (std::abs(held - number) > 1e-4 * std::max(1.0, std::abs(maximum - minimum)))
    {
        // A whole held number is reported as needing a whole number; otherwise the message names
        // the nearest value the plug-in holds.
        error = held == std::floor(held) ? "value " + value + " for " + id + " must be a whole number"
                                         : "value " + value + " for " + id +
                                               " cannot be set exactly (nearest " + juce::String(held) + ")";
        return std::nullopt;
    }
    return normalised;
}
} // namespace corvalune::render
