/*
 * Opens embedded WAV bytes with JUCE's WAV reader over an in-memory stream and turns them into
 * stereo responses. openWav is the common entry, readWav copies both channels out of a reader, and
 * readChamber pairs the left and right files of one chamber as the lookup returns them.
 */
#include "ChamberFiles.h"

#include "preparation/ChamberResources.h"

namespace chamberfiles
{

std::unique_ptr<juce::AudioFormatReader> openWav(const char* data, int size)
{
    juce::WavAudioFormat wav;
    // The stream does not copy the bytes, so they must outlive the reader; the reader owns the
    // stream, and the true flag deletes it if opening fails.
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(new juce::MemoryInputStream(data, size_t(size), false), true));
}

corvalune::ir::StereoResponse readWav(const char* data, int size)
{
    corvalune::ir::StereoResponse response;
    auto reader = openWav(data, size);
    // Anything other than a two-channel file yields an empty response, as does a failed read
    // below.
    if (reader == nullptr || reader->numChannels != 2)
        return response;

    const int frames = int(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(2, frames);
    // Both flags ask for the left and right channels, so the buffer's channels 0 and 1 are filled.
    if (!reader->read(&buffer, 0, frames, 0, true, true))
        return response;
    response.left.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + frames);
    response.right.assign(buffer.getReadPointer(1), buffer.getReadPointer(1) + frames);
    return response;
}

corvalune::ir::ChamberResponse readChamber(int chamberIndex)
{
    const auto left = getChamberResource(chamberIndex, 0);
    const auto right = getChamberResource(chamberIndex, 1);
    return {readWav(left.data, left.size), readWav(right.data, right.size)};
}

} // namespace chamberfiles
