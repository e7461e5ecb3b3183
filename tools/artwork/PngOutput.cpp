/*
 * Turns painted images into PNG bytes and writes them to files. encodePng hands the image to
 * JUCE's encoder; encodeIndexedPng builds a palette PNG by hand from the quantiser's indices,
 * writing the IHDR, PLTE, IDAT and IEND chunks through appendChunk, which frames each with its
 * length and a CRC from crc32. padPngTo works on such output afterwards, inserting a filler chunk
 * before the final 12-byte IEND chunk so the file reaches an exact size.
 */
#include "PngOutput.h"

#include "ColourQuantiser.h"

#include <array>

namespace artwork
{
namespace
{
std::uint32_t crc32(const std::uint8_t* data, size_t size)
{
    // The table is built once, on the first call, with one entry per byte value, for the reflected
    // CRC-32 that PNG chunks carry.
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// PNG stores every length, dimension and CRC most significant byte first.
void appendBigEndian(juce::MemoryBlock& block, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    block.append(bytes, 4);
}

// Chunk layout: a 4-byte length of the data alone, the 4-byte type, the data, then a CRC over type
// and data but not the length; type must point to at least four characters.
void appendChunk(juce::MemoryBlock& png, const char* type, const void* data, size_t size)
{
    juce::MemoryBlock typeAndData(type, 4);
    // Skipped for empty data, so IEND can pass a null pointer.
    if (size > 0)
        typeAndData.append(data, size);
    appendBigEndian(png, static_cast<std::uint32_t>(size));
    png.append(typeAndData.getData(), typeAndData.getSize());
    appendBigEndian(png,
                    crc32(static_cast<const std::uint8_t*>(typeAndData.getData()), typeAndData.getSize()));
}
} // namespace

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    // flush trims the block to the bytes actually written before it is returned.
    stream.flush();
    return block;
}

juce::MemoryBlock encodeIndexedPng(const juce::Image& image)
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    // indexed.pixels is read as height rows of width bytes, one palette index per pixel.
    const IndexedImage indexed = quantiseTo256Colours(image);

    juce::MemoryBlock header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 3 (palette), then compression, filter and interlace methods all 0.
    const std::uint8_t depthTypeAndMethods[5] = {8, 3, 0, 0, 0};
    header.append(depthTypeAndMethods, 5);

    juce::MemoryBlock palette;
    // Three bytes per entry; alpha is dropped, so the image should be opaque.
    for (const auto colour : indexed.palette)
    {
        const std::uint8_t rgb[3] = {colour.getRed(), colour.getGreen(), colour.getBlue()};
        palette.append(rgb, 3);
    }

    // Filter type 0 on every row: palette indices do not predict well from neighbours.
    juce::MemoryBlock compressed;
    {
        // The inner scope ends both streams before compressed is read, so the final deflated bytes
        // are in it.
        juce::MemoryOutputStream sink(compressed, false);
        juce::GZIPCompressorOutputStream deflater(sink, 9);
        for (int y = 0; y < height; ++y)
        {
            deflater.writeByte(0);
            deflater.write(indexed.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                           static_cast<size_t>(width));
        }
        deflater.flush();
    }

    // The 8-byte PNG signature.
    juce::MemoryBlock png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header.getData(), header.getSize());
    appendChunk(png, "PLTE", palette.getData(), palette.getSize());
    appendChunk(png, "IDAT", compressed.getData(), compressed.getSize());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

// Expects png to end with a 12-byte IEND chunk. For 1000 bytes padded to 1100: padding = 1100 −
// 1000 − 12 = 88, the chunk is 4 + 4 + 88 + 4 = 100 bytes, and 988 + 100 + 12 = 1100.
bool padPngTo(juce::MemoryBlock& png, size_t targetBytes)
{
    constexpr size_t chunkOverhead = 12; // length, type, CRC
    constexpr size_t iendSize = 12;
    // A target less than 12 bytes above the current size cannot fit even an empty chunk, so it
    // returns false, including a target equal to the current size.
    if (png.getSize() + chunkOverhead > targetBytes || png.getSize() < iendSize)
        return false;

    const size_t padding = targetBytes - png.getSize() - chunkOverhead;
    // Lower-case first letter: ancillary; lower-case second: private; safe to copy.
    juce::MemoryBlock chunk;
    appendBigEndian(chunk, static_cast<std::uint32_t>(padding));
    chunk.append("paDd", 4);
    // Growing with zero fill makes the padding all zero bytes.
    chunk.setSize(chunk.getSize() + padding, true);
    const auto* typeAndData = static_cast<const std::uint8_t*>(chunk.getData()) + 4;
    // The CRC covers type and padding, starting after the 4-byte length.
    appendBigEndian(chunk, crc32(typeAndData, 4 + padding));

    // Everything before IEND, then the filler, then IEND itself.
    juce::MemoryBlock result(png.getData(), png.getSize() - iendSize);
    result.append(chunk.getData(), chunk.getSize());
    result.append(static_cast<const char*>(png.getData()) + png.getSize() - iendSize, iendSize);
    png = std::move(result);
    return png.getSize() == targetBytes;
}

bool writeFile(const juce::File& file, const juce::MemoryBlock& data)
{
    // The folder is created first so a file in a new output directory can be written; only
    // replaceWithData's result is returned.
    file.getParentDirectory().createDirectory();
    return file.replaceWithData(data.getData(), data.getSize());
}
} // namespace artwork
