/*
 * Builds a whole stereo WAV image in memory with ByteWriter: a RIFF header, a fmt chunk, a fact
 * chunk for float only, a JUNK chunk sized so the total hits design.fileBytes exactly, then
 * interleaved samples. The layout and length are checked before anything is written. The file is
 * written in one call only once the image has the expected size.
 */
#include "resources/ir/generator/WavWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace corvalune::ir
{

namespace
{

// Appends fields in little-endian byte order, as RIFF requires.
class ByteWriter
{
public:
    void text(const char* fourCharacters) { bytes.insert(bytes.end(), fourCharacters, fourCharacters + 4); }
    void u16(uint32_t v) { little(v, 2); }
    void u32(uint32_t v) { little(v, 4); }
    // Writing the low three bytes of the two's complement keeps the sign of negative 24-bit
    // values.
    void i24(int32_t v) { little(uint32_t(v), 3); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }

    std::vector<char> bytes;

private:
    void little(uint32_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xff));
    }
};

int32_t toPcm24(double x)
{
    // The scale is 2^23. An input of 1.0 clips to 8388607, and -1.0 maps to -8388608.
    const double scaled = std::round(x * 8388608.0);
    return int32_t(std::fmin(std::fmax(scaled, -8388608.0), 8388607.0));
}

float toFloat(double x)
{
    // Far below anything audible; keeps subnormal numbers out of the file.
    return std::abs(x) < 1.0e-20 ? 0.0f : float(x);
}

} // namespace

bool writeChamberWav(const std::string& path, const ChamberDesign& design, const StereoResponse& response,
                     std::string& error)
{
    constexpr int channels = 2;
    const bool isFloat = design.format == SampleFormat::float32;
    const uint32_t bytesPerSample = isFloat ? 4 : 3;
    const uint32_t frames = uint32_t(design.frames);
    const uint32_t dataBytes = frames * channels * bytesPerSample;
    // Float files carry the extension size in their format chunk and a fact chunk.
    const uint32_t formatBytes = isFloat ? 18 : 16;
    const uint32_t factChunkBytes = isFloat ? 12 : 0;
    // The padding is what remains after the RIFF header (12), the fmt chunk, the fact chunk, the
    // JUNK and data headers (8 each) and the samples. For example, PCM with 1000 frames and a
    // fileBytes of 7000 gives 7000-12-24-8-8-6000 = 948.
    const long long padding =
        (long long)design.fileBytes - 12 - (8 + formatBytes) - factChunkBytes - 8 - 8 - dataBytes;
    // An odd JUNK body would need a RIFF pad byte that this layout does not write.
    if (padding < 0 || padding % 2 != 0)
    {
        error = "no padding chunk reaches " + std::to_string(design.fileBytes) + " bytes";
        return false;
    }
    if (response.left.size() < frames || response.right.size() < frames)
    {
        error = "response shorter than the file";
        return false;
    }

    ByteWriter w;
    w.bytes.reserve(size_t(design.fileBytes));
    w.text("RIFF");
    w.u32(uint32_t(design.fileBytes - 8));
    w.text("WAVE");
    w.text("fmt ");
    w.u32(formatBytes);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    w.u16(isFloat ? 3 : 1);
    w.u16(channels);
    w.u32(uint32_t(designSampleRate));
    w.u32(uint32_t(designSampleRate) * channels * bytesPerSample);
    w.u16(channels * bytesPerSample);
    w.u16(8 * bytesPerSample);
    if (isFloat)
    {
        // The cbSize of the format extension is 0, which makes the fmt body 18 bytes.
        w.u16(0);
        w.text("fact");
        w.u32(4);
        w.u32(frames);
    }
    w.text("JUNK");
    w.u32(uint32_t(padding));
    w.zeros(size_t(padding));
    w.text("data");
    w.u32(dataBytes);
    for (uint32_t n = 0; n < frames; ++n)
        for (const auto* channel : {&response.left, &response.right})
        {
            if (isFloat)
                w.f32(toFloat((*channel)[n]));
            else
                w.i24(toPcm24((*channel)[n]));
        }

    // Any mismatch between the arithmetic above and the bytes actually appended is caught here,
    // before the file is touched.
    if (w.bytes.size() != size_t(design.fileBytes))
    {
        error = "layout produced " + std::to_string(w.bytes.size()) + " bytes";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(w.bytes.data(), std::streamsize(w.bytes.size()));
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace corvalune::ir
