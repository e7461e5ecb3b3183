/*
 * readInput opens a file through JUCE's basic formats and rejects channel counts other than one or
 * two, or a missing sample rate. For WAV and AIFF it checks the bit depth, finds where the sample
 * data starts by walking the chunk list, and caps the frame count at what the file's bytes can
 * hold. It then reads everything into a float buffer. An empty return means success; warning is
 * set only when the file is shorter than its header says.
 */
#include "render/InputFile.h"

#include "render/RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <limits>
#include <optional>

namespace corvalune::render
{
namespace
{
// Where the sample data of an uncompressed file starts, from its chunk list:
// "data" in a RIFF/RF64 WAV file, "SSND" in an AIFF file. Nothing for other
// formats or when the chunk is not found.
std::optional<juce::int64> sampleDataOffset(const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return std::nullopt;
    char id[4] = {};
    if (stream->read(id, 4) != 4)
        return std::nullopt;
    // RF64 is treated like RIFF: both use little-endian chunk sizes and a "data" chunk.
    const bool riff = std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "RF64", 4) == 0;
    const bool aiff = std::memcmp(id, "FORM", 4) == 0;
    if (!riff && !aiff)
        return std::nullopt;
    stream->skipNextBytes(8); // container size and form type

    const char* wanted = riff ? "data" : "SSND";
    while (!stream->isExhausted())
    {
        if (stream->read(id, 4) != 4)
            return std::nullopt;
        // Chunk sizes are little-endian in RIFF files and big-endian in AIFF files.
        const auto size = static_cast<juce::uint32>(riff ? stream->readInt() : stream->readIntBigEndian());
        if (std::memcmp(id, wanted, 4) == 0)
            // An AIFF sound chunk begins with an offset and a block size.
            return stream->getPosition() +
                   (aiff ? 8 + static_cast<juce::uint32>(stream->readIntBigEndian()) : 0);
        // Chunks are padded to an even length, so a 7-byte chunk occupies 8 bytes. A seek that
        // fails ends the search with nothing.
        if (!stream->setPosition(stream->getPosition() + size + (size & 1)))
            return std::nullopt;
    }
    return std::nullopt;
}

bool isUncompressed(const juce::AudioFormatReader& reader)
{
    // The decision rests only on the reader's format name; compressed formats skip the size check
    // below.
    return reader.getFormatName().startsWith("WAV") || reader.getFormatName().startsWith("AIFF");
}
} // namespace

juce::String readInput(const juce::String& path, Input& input, juce::String& warning)
{
    const auto file = fileFromArgument(path);
    if (!file.existsAsFile())
        return "cannot read " + path + ": no such file";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return "cannot read " + path + ": not a readable audio file";
    if (reader->numChannels != 1 && reader->numChannels != 2)
        return "unsupported channel count " + juce::String(reader->numChannels) + " in " + path +
               ": only mono and stereo";
    // Written as a negated comparison so that NaN is rejected too, along with zero and negative
    // rates.
    if (!(reader->sampleRate >= 1.0))
        return "cannot read " + path + ": no sample rate";

    juce::int64 length = reader->lengthInSamples;
    if (isUncompressed(*reader))
    {
        const auto bits = reader->bitsPerSample;
        const bool readable = reader->usesFloatingPointData
                                  ? bits == 32
                                  : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (!readable)
            return "cannot read " + path + ": " + juce::String(bits) + "-bit " +
                   (reader->usesFloatingPointData ? "floating-point" : "integer") +
                   " samples are not supported (8, 16, 24 or 32-bit integer, 32-bit float)";

        // The header's sample count is a claim; the file's size is a fact.
        const auto offset = sampleDataOffset(file);
        if (!offset)
            return "cannot read " + path + ": no sample data found";
        // Worked example: stereo 24-bit gives 6 bytes per frame. With 1000 bytes of file and data
        // at offset 44, 956/6 gives 159 present frames. Bytes beyond the data chunk count as
        // present.
        const auto frameBytes = static_cast<juce::int64>(reader->numChannels * bits / 8);
        const auto present = std::max<juce::int64>(0, file.getSize() - *offset) / frameBytes;
        if (present < length)
        {
            warning = path + " is truncated: its header announces " + juce::String(length) +
                      " sample frames, the file holds " + juce::String(present) + "; rendering those";
            length = present;
        }
    }
    // The limit is checked before setSize, so a huge header or file never reaches the allocation
    // or the int casts.
    if (length > std::numeric_limits<int>::max() / 2)
        return "input file too long: " + path;

    input.sampleRate = reader->sampleRate;
    input.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(length));
    // The two true flags fill both buffer channels from the reader's left and right channels.
    if (!reader->read(&input.samples, 0, static_cast<int>(length), 0, true, true))
        return "cannot read " + path + ": the audio data is damaged";
    return {};
}
} // namespace corvalune::render
