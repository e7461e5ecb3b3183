// Measures every chamber's level at full wet through the plug-in bundle, at the host rates
// and stretch factors a user meets, and prints Markdown tables (docs/chambers.md).
// Usage: corvalune-levels [--plugin <bundle>]

#include "host/HeadlessHost.h"
#include "levels/WetLevelMeter.h"

#include <cstdio>

namespace
{
// The array index is the chamber number passed to the meter, which spreads indices 0..9 evenly
// over the chamber parameter. Both loops run over exactly these ten.
const char* const chamberNames[] = {
    "Beautiful Smooth Chamber", "Thick Smooth Chamber", "Classic Chamber", "Old Mid-Range Chamber",
    "Bright Sun Chamber",       "Main Studio Room",     "Reflective Room", "Small Dry Room",
    "Deep Lush Plate",          "Digital Buddha"};
// The columns of the first table are these rates; the second table uses stretches at 48 kHz.
const double rates[] = {44100.0, 48000.0, 96000.0};
const double stretches[] = {0.1, 0.25, 0.5, 1.0, 1.5, 2.0};

// On failure the meter's reason goes to stderr and main returns 1 at once, so no table is printed
// with a gap.
bool measure(const corvalune::levels::WetLevelMeter& meter, const corvalune::levels::WetLevelSetting& setting,
             corvalune::levels::WetLevel& level)
{
    juce::String error;
    const auto measured = meter.measure(setting, error);
    if (!measured)
    {
        std::fprintf(stderr, "corvalune-levels: %s\n", error.toRawUTF8());
        return false;
    }
    level = *measured;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    juce::String bundlePath;
    // Only "--plugin <path>" is accepted. Anything else, including a trailing --plugin with no
    // path, prints usage and exits with 2.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (arg == "--plugin" && i + 1 < argc)
            bundlePath = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: corvalune-levels [--plugin <bundle>]\n");
            return 2;
        }
    }

    // The runtime must exist before any plug-in is loaded and lives until main returns.
    corvalune::host::ScopedHostRuntime runtime;
    // Without --plugin, the build tree's bundle is used if that directory exists, otherwise
    // ~/.vst3/Corvalune.vst3.
    const juce::File bundle = bundlePath.isNotEmpty()
                                  ? juce::File(bundlePath)
                                  : corvalune::host::findDefaultBundle(CORVALUNE_BUILD_BUNDLE_PATH);
    const corvalune::levels::WetLevelMeter meter(bundle);
    corvalune::levels::WetLevel level;

    std::printf("Loudness at full wet against the dry input, LU (K-weighted; pink noise 20 Hz to 20 kHz, "
                "stretch 1; stereo: independent noise on each input, mono: one noise on both):\n\n");
    std::printf(
        "| Chamber | 44.1 kHz | 48 kHz | 96 kHz | mono in, 48 kHz | unweighted pink power, 48 kHz |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // Each measure call loads the plug-in anew: five per chamber here and six below, so 110 loads
    // in all.
    for (int chamber = 0; chamber < 10; ++chamber)
    {
        std::printf("| %s |", chamberNames[chamber]);
        for (double rate : rates)
        {
            if (!measure(meter, {chamber, rate, 1.0, false}, level))
                return 1;
            std::printf(" %+.2f |", level.loudnessLu);
            // Flushing after each cell shows progress as it happens even when stdout is a pipe.
            std::fflush(stdout);
        }
        if (!measure(meter, {chamber, 48000.0, 1.0, true}, level))
            return 1;
        std::printf(" %+.2f |", level.loudnessLu);
        // The last column repeats the 48 kHz stereo measurement and prints its unweighted power
        // ratio instead of loudness.
        if (!measure(meter, {chamber, 48000.0, 1.0, false}, level))
            return 1;
        std::printf(" %+.2f dB |\n", level.pinkPowerDb);
        std::fflush(stdout);
    }

    std::printf("\nLoudness at full wet against the dry input by stretch, LU (48 kHz, stereo):\n\n");
    std::printf("| Chamber |");
    for (double stretch : stretches)
        std::printf(" %.2f |", stretch);
    // The separator row needs one "---|" per stretch after the chamber column: six stretches give
    // seven columns.
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(stretches); ++i)
        std::printf("---|");
    std::printf("\n");
    for (int chamber = 0; chamber < 10; ++chamber)
    {
        std::printf("| %s |", chamberNames[chamber]);
        for (double stretch : stretches)
        {
            if (!measure(meter, {chamber, 48000.0, stretch, false}, level))
                return 1;
            std::printf(" %+.2f |", level.loudnessLu);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}
