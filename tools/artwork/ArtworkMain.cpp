/*
 * A command-line tool that paints all editor artwork and writes it as image files under the
 * repository root given as its only argument. It first loads the two fonts, and stops with exit
 * code 1 if either has no typeface. It then writes each named image as a PNG, and writes the
 * background as a padded, ciphered indexed PNG. Finally it writes three half-size previews of the
 * composed editor in sample states into docs. A wrong argument count returns 2, and any failed
 * write returns 1 at that point.
 */
#include "Artwork.h"
#include "Composer.h"
#include "PngOutput.h"
#include "resources/BackgroundCipher.h"

#include <iostream>

namespace
{
// The background resource has this fixed size in bytes. The encoded PNG is padded up to it, and
// the run fails if the PNG is already larger.
constexpr size_t backgroundResourceBytes = 32304;

bool writeBackground(const juce::File& imagesDir, const juce::Image& background)
{
    // The background alone is encoded as an indexed PNG before padding to the fixed size.
    auto png = artwork::encodeIndexedPng(background);
    std::cout << "Background.encpng: " << png.getSize() << " bytes of PNG, padded to "
              << backgroundResourceBytes << std::endl;
    if (!artwork::padPngTo(png, backgroundResourceBytes))
    {
        std::cerr << "The background PNG does not fit in " << backgroundResourceBytes << " bytes"
                  << std::endl;
        return false;
    }
    // The cipher runs in place after padding, so it covers the padding bytes as well.
    artwork::applyBackgroundCipher(static_cast<std::uint8_t*>(png.getData()), png.getSize());
    return artwork::writeFile(imagesDir.getChildFile("Background.encpng"), png);
}

juce::Font loadFont(const juce::File& file)
{
    juce::MemoryBlock data;
    // An unreadable file yields a default-constructed Font instead of an error. main checks each
    // font's typeface afterwards.
    if (!file.loadFileAsData(data))
        return {};
    return juce::Font(juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()));
}

bool writePreview(const juce::File& file, const artwork::Artwork& art, const artwork::Fonts& fonts,
                  const artwork::EditorState& state)
{
    const auto full = artwork::composeEditor(art, fonts, state);
    // The preview is half the design size in each dimension, using integer division.
    const auto half =
        full.rescaled(full.getWidth() / 2, full.getHeight() / 2, juce::Graphics::highResamplingQuality);
    return artwork::writeFile(file, artwork::encodePng(half));
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: corvalune-artwork <repository root>" << std::endl;
        return 2;
    }
    // The argument is resolved against the working directory, so it may be relative or absolute.
    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto imagesDir = root.getChildFile("resources/images");
    const auto fontsDir = root.getChildFile("resources/fonts");

    artwork::Fonts fonts{loadFont(fontsDir.getChildFile("ZebrawoodStd-Regular.ttf")),
                         loadFont(fontsDir.getChildFile("ConcursoItalian BTN Bold.ttf"))};
    if (fonts.title.getTypefacePtr() == nullptr || fonts.caption.getTypefacePtr() == nullptr)
    {
        std::cerr << "Cannot load the fonts from " << fontsDir.getFullPathName() << std::endl;
        return 1;
    }

    const auto art = artwork::paintArtwork(fonts);
    // Each image is written and reported before the next one. The first failed write ends the run
    // with 1 and leaves the files already written in place.
    for (const auto& named : artwork::namedImages(art))
    {
        const auto png = artwork::encodePng(*named.image);
        if (!artwork::writeFile(imagesDir.getChildFile(named.fileName), png))
            return 1;
        std::cout << named.fileName << ": " << named.image->getWidth() << " x " << named.image->getHeight()
                  << ", " << png.getSize() << " bytes" << std::endl;
    }
    if (!writeBackground(imagesDir, art.background))
        return 1;

    const auto docs = root.getChildFile("docs");
    // These are three sample states for the previews. Any field not set here keeps its default
    // value.
    artwork::EditorState middle;
    middle.dryWet = 0.35f;
    middle.preDelayMs = 60.0f;
    middle.stretch = 1.3f;
    middle.preset = 2;
    middle.outputDb = -8.0f;
    artwork::EditorState wet;
    wet.dryWet = 1.0f;
    wet.preDelayMs = 1000.0f;
    wet.stretch = 2.0f;
    wet.inputDb = 6.0f;
    wet.preset = 5;
    wet.outputDb = -1.0f;
    wet.chamberName = "Digital Buddha";
    artwork::EditorState dry;
    dry.dryWet = 0.0f;
    dry.stretch = 0.1f;
    dry.inputDb = -20.0f;
    dry.chamberName = "Small Dry Room";
    // Short-circuiting stops at the first preview that fails to write.
    if (!writePreview(docs.getChildFile("preview.png"), art, fonts, middle) ||
        !writePreview(docs.getChildFile("preview-wet.png"), art, fonts, wet) ||
        !writePreview(docs.getChildFile("preview-dry.png"), art, fonts, dry))
        return 1;
    return 0;
}
