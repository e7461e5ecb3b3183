// The editor in process, drawn by the software renderer: time to open and paint the
// first frame, a full repaint and a lights-only repaint at two window sizes, and
// resident memory with the editor closed, open and closed again.
//
//   corvalune_editor_bench [--repetitions N]

#include "editor/EditorArtwork.h"
#include "editor/VodovuzIredivEditor.h"
#include "plugin/VodovuzIredivProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
// VmRSS is given in kB, so dividing by 1024 gives MB.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// getrusage for the whole process sums user and system time over all its threads.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Sorts a copy and takes the element at size/2, which is the upper middle for an even count.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One frame of the window as the host's software renderer draws it, optionally clipped.
void paintFrame(juce::Component& editor, juce::Image& frame, juce::Rectangle<int> clip)
{
    juce::Graphics g(frame);
    // Clipping to a rectangle lets the same call time a partial repaint, such as the lights area
    // alone.
    g.reduceClipRegion(clip);
    editor.paintEntireComponent(g, true);
}

// Releasing the kept artwork first leaves its images unused, so the image cache can drop them, and
// then freed heap goes back to the system, so resident readings count only memory still held.
void releaseCaches()
{
    EditorArtwork::releaseKept();
    juce::ImageCache::releaseUnusedImages();
    malloc_trim(0);
}
} // namespace

int main(int argc, char** argv)
{
    int repetitions = 50;
    // Arguments are read in pairs and any unknown pair is skipped; repetitions are held at no
    // fewer than 3, so --repetitions 1 gives 3.
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--repetitions") == 0)
            repetitions = std::max(3, std::atoi(argv[i + 1]));

    juce::ScopedJuceInitialiser_GUI runtime;
    VodovuzIredivAudioProcessor processor;
    releaseCaches();
    // The baseline is taken with the processor alone, before any editor or artwork exists.
    const double closedMb = residentMb();
    double artworkMb = 0.0;
    {
        // The artwork is measured while this scope holds it and is released when the scope ends.
        const auto artwork = EditorArtwork::acquire();
        releaseCaches();
        artworkMb = residentMb();
    }
    releaseCaches();

    std::printf("Editor, software renderer, %d repetitions (median)\n\n", repetitions);
    std::printf("%-34s %10s %8s\n", "", "ms", "target");

    double openMs[2] = {0.0, 0.0};
    double openCpuMs = 0.0;
    {
        // The second editor opens while the first holds the shared artwork.
        std::unique_ptr<VodovuzIredivAudioProcessorEditor> first;
        // Pass 0 times a cold open; its editor is kept in first until the block ends, so pass 1
        // times an open with the artwork already loaded. The second editor is destroyed at the end
        // of its pass.
        for (int pass = 0; pass < 2; ++pass)
        {
            const double start = nowMs(), startCpu = cpuMs();
            auto editor = std::make_unique<VodovuzIredivAudioProcessorEditor>(processor);
            juce::Image frame(juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
            paintFrame(*editor, frame, editor->getLocalBounds());
            openMs[pass] = nowMs() - start;
            if (pass == 0)
            {
                // CPU time is taken only for the cold open.
                openCpuMs = cpuMs() - startCpu;
                first = std::move(editor);
            }
        }
    }
    std::printf("%-34s %10.1f %8s %s\n", "open to first frame, first editor", openMs[0], "< 300",
                openMs[0] < 300.0 ? "PASS" : "FAIL");
    std::printf("%-34s %10.1f\n", "  CPU time of it, both threads", openCpuMs);
    std::printf("%-34s %10.1f %8s %s\n", "open to first frame, second editor", openMs[1], "< 300",
                openMs[1] < 300.0 ? "PASS" : "FAIL");
    releaseCaches();

    double openMb = 0.0;
    // Each size gets a fresh editor that is resized before painting, so the full and lights
    // timings reflect that window size.
    for (const auto size : {juce::Point<int>(750, 500), juce::Point<int>(1500, 1000)})
    {
        VodovuzIredivAudioProcessorEditor editor(processor);
        editor.setSize(size.x, size.y);
        juce::Image frame(juce::Image::RGB, size.x, size.y, true);
        std::vector<double> full, lights;
        for (int i = 0; i < repetitions; ++i)
        {
            double start = nowMs();
            paintFrame(editor, frame, editor.getLocalBounds());
            full.push_back(nowMs() - start);
            start = nowMs();
            paintFrame(editor, frame, editor.getLightsArea());
            lights.push_back(nowMs() - start);
        }
        const auto label = juce::String(size.x) + " x " + juce::String(size.y);
        const double fullMs = median(full), lightsMs = median(lights);
        std::printf("%-34s %10.2f %8s %s\n", ("full repaint, " + label).toRawUTF8(), fullMs,
                    size.x == 750 ? "< 16" : "", size.x == 750 ? (fullMs < 16.0 ? "PASS" : "FAIL") : "");
        std::printf("%-34s %10.3f %8s %s\n", ("lights repaint, " + label).toRawUTF8(), lightsMs, "< 1",
                    lightsMs < 1.0 ? "PASS" : "FAIL");
        if (size.x == 750)
            openMb = residentMb();
    }
    releaseCaches();
    // After both sizes' editors are destroyed and caches are released, this is the closed-again
    // baseline for the cycles below.
    const double afterMb = residentMb();
    for (int i = 0; i < 10; ++i)
    {
        VodovuzIredivAudioProcessorEditor editor(processor);
        juce::Image frame(juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
        paintFrame(editor, frame, editor.getLocalBounds());
        // Each cycle releases caches, so growth between afterMb and afterCyclesMb shows memory
        // kept across repeated openings.
        releaseCaches();
    }
    const double afterCyclesMb = residentMb();

    std::printf("\nResident memory (MB)\n");
    std::printf("%-34s %10.1f\n", "editor closed", closedMb);
    std::printf("%-34s %10.1f   %+.1f over closed\n", "artwork alone (shared)", artworkMb,
                artworkMb - closedMb);
    std::printf("%-34s %10.1f   %+.1f over closed (target <= 80) %s\n", "editor open", openMb,
                openMb - closedMb, openMb - closedMb <= 80.0 ? "PASS" : "FAIL");
    std::printf("%-34s %10.1f   %+.1f over closed\n", "editor closed again", afterMb, afterMb - closedMb);
    std::printf("%-34s %10.1f   %+.1f over closed again\n", "after 10 more openings", afterCyclesMb,
                afterCyclesMb - afterMb);
    return 0;
}
