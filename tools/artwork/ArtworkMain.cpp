#include "Backdrop.h"
#include "BackgroundCipher.h"
#include "PngOutput.h"

#include <iostream>

namespace
{
constexpr size_t backgroundResourceBytes = 32304;

bool writeBackground(const juce::File& imagesDir, const juce::Image& background)
{
    auto png = artwork::encodeIndexedPng(background);
    std::cout << "Background: " << png.getSize() << " bytes of PNG" << std::endl;
    if (!artwork::padPngTo(png, backgroundResourceBytes))
    {
        std::cerr << "Background PNG does not fit in " << backgroundResourceBytes << " bytes" << std::endl;
        return false;
    }
    artwork::applyBackgroundCipher(static_cast<std::uint8_t*>(png.getData()), png.getSize());
    return artwork::writeFile(imagesDir.getChildFile("Background.encpng"), png);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: corvalune-artwork <repository root>" << std::endl;
        return 2;
    }
    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto imagesDir = root.getChildFile("resources/images");

    const auto background = artwork::paintBackground();
    if (!writeBackground(imagesDir, background))
        return 1;
    return 0;
}
