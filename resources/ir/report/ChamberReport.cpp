// Measures every chamber as the plug-in reads it (JUCE's WAV reader over the resource
// table), draws each chamber's octave-band decay curves to <docs>/chambers/<stem>.png and
// rewrites the measurement section of <docs>/chambers.md.
// Usage: corvalune-chamber-report <docs directory>

#include "preparation/ChamberResources.h"
#include "resources/ir/ChamberDesign.h"
#include "resources/ir/analysis/ChamberMeasurement.h"
#include "resources/ir/analysis/DecayAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>

using namespace corvalune::ir;

namespace
{

// Decodes a resource straight from memory without copying it. Unreadable data gives an empty
// response.
StereoResponse readFile(const ChamberResource& resource)
{
    StereoResponse response;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(resource.data, size_t(resource.size), false), true));
    if (reader == nullptr)
        return response;
    // The length is narrowed to int.
    const int frames = int(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(2, frames);
    reader->read(&buffer, 0, frames, 0, true, true);
    response.left.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + frames);
    response.right.assign(buffer.getReadPointer(1), buffer.getReadPointer(1) + frames);
    return response;
}

// Energy decay per band, with the energy of all four paths pooled.
std::vector<std::vector<double>> getPooledDecayCurves(const ChamberResponse& chamber)
{
    // All energy arrays take the length of the left input's left channel.
    const OctaveBandSplitter splitter(chamber.leftInput.left.size(), designSampleRate);
    std::vector<std::vector<double>> energy(octaveBandCount,
                                            std::vector<double>(chamber.leftInput.left.size(), 0.0));
    for (const auto* path : {&chamber.leftInput.left, &chamber.leftInput.right, &chamber.rightInput.left,
                             &chamber.rightInput.right})
    {
        const auto bands = splitter.split(*path);
        for (int b = 0; b < octaveBandCount; ++b)
            for (size_t n = 0; n < bands[size_t(b)].size(); ++n)
                energy[size_t(b)][n] += bands[size_t(b)][n] * bands[size_t(b)][n];
    }
    std::vector<std::vector<double>> curves;
    for (const auto& band : energy)
        curves.push_back(getEnergyDecayCurveDbFromPower(band));
    return curves;
}

juce::Colour getBandColour(int band)
{
    // Hue runs from 0 for the first band to 0.78 for the last, so the last band does not wrap back
    // towards red.
    return juce::Colour::fromHSV(0.78f * float(band) / float(octaveBandCount - 1), 0.75f, 0.8f, 1.0f);
}

void drawDecayPlot(const ChamberDesign& design, const ChamberMeasurement& m,
                   const std::vector<std::vector<double>>& curves, const juce::File& file)
{
    const int width = 960, height = 540;
    const juce::Rectangle<float> plot(70.0f, 50.0f, 700.0f, 440.0f);
    const double seconds = design.frames / designSampleRate;
    const double floorDb = -100.0;
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);

    // x maps 0..seconds across the plot. y maps 0 dB to the top and -100 dB to the bottom, so -50
    // dB lands mid-height.
    auto x = [&](double t) { return plot.getX() + float(t / seconds) * plot.getWidth(); };
    auto y = [&](double db) { return plot.getY() + float(db / floorDb) * plot.getHeight(); };

    g.setFont(13.0f);
    for (int db = 0; db >= int(floorDb); db -= 10)
    {
        g.setColour(juce::Colours::lightgrey);
        g.drawHorizontalLine(int(y(db)), plot.getX(), plot.getRight());
        g.setColour(juce::Colours::dimgrey);
        g.drawText(juce::String(db) + " dB", 5, int(y(db)) - 8, 60, 16, juce::Justification::centredRight);
    }
    // Grid lines fall every second for files longer than 5 s, otherwise every half second.
    const double step = seconds > 5.0 ? 1.0 : 0.5;
    // The tolerance keeps the final tick at exactly the file's end despite rounding in t.
    for (double t = 0.0; t <= seconds + 1.0e-9; t += step)
    {
        g.setColour(juce::Colours::lightgrey);
        g.drawVerticalLine(int(x(t)), plot.getY(), plot.getBottom());
        g.setColour(juce::Colours::dimgrey);
        g.drawText(juce::String(t, 1) + " s", int(x(t)) - 30, int(plot.getBottom()) + 4, 60, 16,
                   juce::Justification::centred);
    }

    for (int b = 0; b < octaveBandCount; ++b)
    {
        juce::Path curve;
        const auto& decay = curves[size_t(b)];
        // Every 96th sample is plotted, which is 1 ms at 96 kHz.
        const size_t stride = 96;
        for (size_t n = 0; n < decay.size(); n += stride)
        {
            const double db = std::max(decay[n], floorDb);
            const juce::Point<float> p(x(double(n) / designSampleRate), y(db));
            if (n == 0)
                curve.startNewSubPath(p);
            else
                curve.lineTo(p);
            // A curve ends at its first point clamped to the floor.
            if (db <= floorDb)
                break;
        }
        g.setColour(getBandColour(b));
        g.strokePath(curve, juce::PathStrokeType(1.8f));
    }

    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(18.0f, juce::Font::bold));
    g.drawText(juce::String(design.name) + "  (" + design.stem + ")", 70, 12, 700, 26,
               juce::Justification::centredLeft);
    g.setFont(13.0f);
    g.drawText("Schroeder decay per octave band, four paths pooled", 70, 30, 700, 18,
               juce::Justification::centredLeft);
    g.drawText("band    design  T30", 790, 50, 170, 18, juce::Justification::centredLeft);
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const int rowY = 72 + 22 * b;
        g.setColour(getBandColour(b));
        g.fillRect(790, rowY + 6, 18, 4);
        g.setColour(juce::Colours::black);
        g.drawText(juce::String(getOctaveBandLabel(b)), 814, rowY, 40, 18, juce::Justification::centredLeft);
        g.drawText(juce::String(design.rt60[size_t(b)], 2) + "   " + juce::String(m.rt60[size_t(b)], 2), 856,
                   rowY, 100, 18, juce::Justification::centredLeft);
    }
    g.drawText("seconds", 790, 72 + 22 * octaveBandCount, 160, 18, juce::Justification::centredLeft);

    // JUCE's FileOutputStream appends to an existing file, so the old plot is deleted first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Each value becomes one Markdown cell, closed by " |".
juce::String formatRow(const BandValues& values, int decimals)
{
    juce::String row;
    for (double v : values)
        row << " " << juce::String(v, decimals) << " |";
    return row;
}

// measurements must hold one entry per chamber, in chamber index order. The text has a design and
// a measured row per chamber, then correlation and peak tables, then links to each plot.
juce::String makeMeasurementSection(const std::vector<ChamberMeasurement>& measurements)
{
    juce::String bandHeader, bandRule;
    for (int b = 0; b < octaveBandCount; ++b)
    {
        bandHeader << " " << getOctaveBandLabel(b) << " |";
        bandRule << "---|";
    }

    juce::String text;
    text << "Reverberation time T30 per octave band, in seconds: designed, then measured (mean of the four "
            "paths).\n\n"
         << "| Chamber | |" << bandHeader << "\n|---|---|" << bandRule << "\n";
    for (int c = 0; c < corvalune::ir::chamberCount; ++c)
    {
        const auto& design = getChamberDesigns()[size_t(c)];
        text << "| " << design.name << " | design |" << formatRow(design.rt60, 2) << "\n";
        text << "| `" << design.stem << "` | measured |" << formatRow(measurements[size_t(c)].rt60, 2)
             << "\n";
    }

    text << "\nLeft/right correlation of the tail per octave band (mean of both inputs):\n\n"
         << "| Chamber |" << bandHeader << "\n|---|" << bandRule << "\n";
    for (int c = 0; c < corvalune::ir::chamberCount; ++c)
        text << "| " << getChamberDesigns()[size_t(c)].name << " |"
             << formatRow(measurements[size_t(c)].correlation, 2) << "\n";

    text << "\nPeak sample and early energy (the levels heard through the plug-in are measured by "
            "`corvalune-levels`, above):\n\n"
         << "| Chamber | peak | early/direct | early kurtosis |\n|---|---|---|---|\n";
    for (int c = 0; c < corvalune::ir::chamberCount; ++c)
    {
        const auto& m = measurements[size_t(c)];
        text << "| " << getChamberDesigns()[size_t(c)].name << " | " << juce::String(m.peakDb, 1)
             << " dBFS | " << juce::String(m.earlyToDirectDb, 1) << " dB | "
             << juce::String(m.earlyKurtosis, 1) << " |\n";
    }
    text << "\n";

    for (int c = 0; c < corvalune::ir::chamberCount; ++c)
    {
        const auto& design = getChamberDesigns()[size_t(c)];
        text << "![" << design.name << "](chambers/" << design.stem << ".png)\n";
    }
    return text;
}

// Keeps everything up to the begin marker and everything from the end marker on, replacing only
// the part between them. It fails if either marker is missing or they are out of order.
bool replaceSection(const juce::File& document, const juce::String& section)
{
    const juce::String begin = "<!-- measurements:begin -->", end = "<!-- measurements:end -->";
    const juce::String text = document.loadFileAsString();
    const int from = text.indexOf(begin), to = text.indexOf(end);
    if (from < 0 || to < from)
        return false;
    return document.replaceWithText(text.substring(0, from + begin.length()) + "\n" + section +
                                    text.substring(to));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <docs directory>\n", argv[0]);
        return 2;
    }
    // Sets up JUCE's message manager, which the font and image code needs.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Relative paths resolve against the working directory.
    const juce::File docs = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const juce::File plots = docs.getChildFile("chambers");
    plots.createDirectory();

    std::vector<ChamberMeasurement> measurements;
    for (int c = 0; c < corvalune::ir::chamberCount; ++c)
    {
        const auto& design = getChamberDesigns()[size_t(c)];
        // Resource side 0 becomes the left input and side 1 the right input.
        const ChamberResponse chamber{readFile(getChamberResource(c, 0)), readFile(getChamberResource(c, 1))};
        measurements.push_back(measureChamber(chamber, designSampleRate));
        drawDecayPlot(design, measurements.back(), getPooledDecayCurves(chamber),
                      plots.getChildFile(juce::String(design.stem) + ".png"));
        std::printf("%s measured\n", design.name);
    }

    const juce::File document = docs.getChildFile("chambers.md");
    // The plots are already written at this point. A missing marker leaves the document unchanged
    // and exits with 1.
    if (!replaceSection(document, makeMeasurementSection(measurements)))
    {
        std::fprintf(stderr, "%s has no measurements section\n", document.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
