/*
 * Command-line entry for offline rendering: it parses options, prints usage or a parse error (exit
 * 2), then renders with the host runtime alive, reporting progress, warnings and clipping on
 * stderr and exiting 1 when the render returns an error.
 */
#include "host/HeadlessHost.h"
#include "render/OfflineRenderer.h"
#include "render/RenderOptions.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::String error;
    const auto options = corvalune::render::parseRenderOptions(args, error);
    if (!options)
    {
        std::fprintf(stderr, "corvalune-render: %s (--help shows the usage)\n", error.toRawUTF8());
        return 2;
    }
    if (options->showHelp)
    {
        std::printf("%s", corvalune::render::renderUsage().toRawUTF8());
        return 0;
    }

    corvalune::host::ScopedHostRuntime runtime;
    const bool onTerminal = isatty(fileno(stderr)) != 0;
    int shownPercent = -1;
    // Drawn only on a terminal and only when the whole percent changes; the carriage return
    // rewrites the same line each time.
    const auto progress = [&](double fraction)
    {
        const int percent = static_cast<int>(fraction * 100.0);
        if (onTerminal && percent != shownPercent)
        {
            shownPercent = percent;
            std::fprintf(stderr, "\rrendering %3d%%", percent);
            std::fflush(stderr);
        }
    };

    corvalune::render::OfflineRenderer::Report report;
    error =
        corvalune::render::OfflineRenderer::render(*options, CORVALUNE_BUILD_BUNDLE_PATH, progress, report);
    // Ends the progress line so warnings and errors start on a fresh line; nothing is printed if
    // no percent was ever shown.
    if (onTerminal && shownPercent >= 0)
        std::fprintf(stderr, "\n");
    // Warnings are printed even when the render failed, before its error.
    for (const auto& warning : report.warnings)
        std::fprintf(stderr, "corvalune-render: warning: %s\n", warning.toRawUTF8());
    if (error.isNotEmpty())
    {
        std::fprintf(stderr, "corvalune-render: %s\n", error.toRawUTF8());
        return 1;
    }
    if (report.clippedSamples > 0)
        std::fprintf(stderr,
                     "corvalune-render: %lld samples clipped at full scale in %s (--bits 32f keeps them)\n",
                     static_cast<long long>(report.clippedSamples), options->outputPath.toRawUTF8());
    return 0;
}
