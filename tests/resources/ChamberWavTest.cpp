/*
 * Checks the embedded stereo impulse responses, where each stem in wavCases names an _L and an _R
 * WAV resource. getFile fetches each one from BinaryData, and it is parsed with
 * chamberfiles::openWav (a JUCE reader) or readWav (left and right sample vectors). One test
 * compares format, frame count and byte size with the table row. One checks peak level and a
 * silent last 50 ms, and one compares a stem's left-input and right-input files as mirror images
 * using the onset, energy and correlation helpers.
 */
#include "ChamberFiles.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// Expected properties of one stem, shared by its _L and _R files; frames counts per channel, bytes
// the whole file including header and padding.
struct WavCase
{
    const char* stem;
    int bitsPerSample;
    bool isFloat;
    int frames;
    int bytes;
};

// Example: Chamber_One holds 576000 frames times 2 channels times 3 bytes, 3456000 bytes of audio,
// leaving 736 of its 3456736 bytes for header and padding.
const WavCase wavCases[] = {
    {"Chamber_One", 24, false, 576000, 3456736},  {"Chamber_Two", 24, false, 576000, 3456736},
    {"Chamber_Four", 24, false, 576000, 3456736}, {"Chamber_Five", 24, false, 576000, 3456736},
    {"Plate_1", 24, false, 672000, 4032736},      {"Quantec", 24, false, 960001, 5760082},
    {"RoomB_Close_1", 32, true, 288000, 2304736}, {"RoomB_Far_1", 32, true, 288000, 2304736},
    {"RoomB_Far_2", 32, true, 288000, 2304736},   {"SunsetChamber", 24, false, 288000, 1728736},
};

struct SideFile
{
    std::string label;
    const char* data = nullptr;
    int size = 0;
};

// Side 0 selects the _L_wav resource and any other value _R_wav; the label doubles as lookup name
// and trace label, and getNamedResource writes size.
SideFile getFile(const WavCase& c, int side)
{
    SideFile file;
    file.label = std::string(c.stem) + (side == 0 ? "_L_wav" : "_R_wav");
    file.data = BinaryData::getNamedResource(file.label.c_str(), file.size);
    return file;
}

// Returns the index of the first sample whose magnitude reaches threshold, or channel.size() when
// none does, so a path that never arrives compares later than any real onset.
size_t firstArrival(const std::vector<double>& channel, double threshold)
{
    for (size_t n = 0; n < channel.size(); ++n)
        if (std::abs(channel[n]) >= threshold)
            return n;
    return channel.size();
}

double energy(const std::vector<double>& channel)
{
    double sum = 0.0;
    for (double x : channel)
        sum += x * x;
    return sum;
}

// Normalised correlation over [begin, end), in -1..1; both vectors must hold at least end samples,
// and an all-zero window in either gives 0/0, which fails every EXPECT_LT.
double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t begin, size_t end)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t n = begin; n < end; ++n)
    {
        ab += a[n] * b[n];
        aa += a[n] * a[n];
        bb += b[n] * b[n];
    }
    return ab / std::sqrt(aa * bb);
}

TEST(ChamberWav, JuceReadsEachFileInItsFormat)
{
    for (const auto& c : wavCases)
        for (int side = 0; side < 2; ++side)
        {
            const SideFile file = getFile(c, side);
            SCOPED_TRACE(file.label);
            ASSERT_NE(file.data, nullptr);
            EXPECT_EQ(file.size, c.bytes);

            auto reader = chamberfiles::openWav(file.data, file.size);
            // ASSERT returns from the whole test, so stems after a refused file go unchecked.
            ASSERT_NE(reader, nullptr) << "JUCE's WAV reader refuses the file";
            EXPECT_EQ(reader->numChannels, 2u);
            EXPECT_EQ(reader->sampleRate, 96000.0);
            EXPECT_EQ(int(reader->bitsPerSample), c.bitsPerSample);
            EXPECT_EQ(reader->usesFloatingPointData, c.isFloat);
            EXPECT_EQ(reader->lengthInSamples, c.frames)
                << "the padding chunk must be skipped, not read as audio";
            // A padding chunk fills the file to its byte count beyond header and data.
            const int dataBytes = c.frames * 2 * c.bitsPerSample / 8;
            // Quantec leaves the least room, 5760082 - 960001 * 6 = 76 bytes, still above a
            // 44-byte header plus one 8-byte chunk header.
            EXPECT_GT(c.bytes - dataBytes, 44 + 8);
        }
}

TEST(ChamberWav, SamplesStayBelowFullScaleAndEndInSilence)
{
    for (const auto& c : wavCases)
        for (int side = 0; side < 2; ++side)
        {
            const SideFile file = getFile(c, side);
            SCOPED_TRACE(file.label);
            const auto response = chamberfiles::readWav(file.data, file.size);
            ASSERT_EQ(int(response.left.size()), c.frames);

            double peak = 0.0, endPeak = 0.0;
            // 4800 samples are 50 ms at 96 kHz.
            const size_t lastFiftyMs = response.left.size() - 4800;
            for (const auto* channel : {&response.left, &response.right})
                for (size_t n = 0; n < channel->size(); ++n)
                {
                    peak = std::max(peak, std::abs((*channel)[n]));
                    if (n >= lastFiftyMs)
                        endPeak = std::max(endPeak, std::abs((*channel)[n]));
                }
            // 0.9 is about -0.9 dBFS, 0.001 is -60 dBFS and 1e-6 is -120 dBFS.
            EXPECT_LT(peak, 0.9) << "peak " << 20.0 * std::log10(peak) << " dBFS";
            EXPECT_GT(peak, 0.001) << "a response that quiet wastes the sample format";
            EXPECT_LT(endPeak, 1.0e-6) << "the last 50 ms must lie below -120 dBFS";

            // The import keeps everything before the last sample at or above -120 dBFS.
            auto reader = chamberfiles::openWav(file.data, file.size);
            // JUCE's searchForLevel with a negative count scans backwards from the last sample for
            // one whose magnitude lies in 1e-6..1.0, returning its position or -1.
            const auto kept =
                reader->searchForLevel(reader->lengthInSamples - 1, -reader->lengthInSamples, 1.0e-6, 1.0, 0);
            EXPECT_GT(kept, 0) << "the import would find no response";
            EXPECT_LT(kept, reader->lengthInSamples - 4800);
        }
}

TEST(ChamberWav, RightInputFileMirrorsTheLeftWithoutCopyingIt)
{
    for (const auto& c : wavCases)
    {
        SCOPED_TRACE(c.stem);
        const SideFile leftFile = getFile(c, 0), rightFile = getFile(c, 1);
        const auto leftInput = chamberfiles::readWav(leftFile.data, leftFile.size);
        const auto rightInput = chamberfiles::readWav(rightFile.data, rightFile.size);
        ASSERT_FALSE(leftInput.left.empty());
        ASSERT_FALSE(rightInput.left.empty());

        // The left input reaches the left output first, the right input the right output.
        const double threshold = 0.05 * std::sqrt(energy(leftInput.left) / 96000.0);
        // Near paths run to the output on the input's own side, far paths to the opposite one.
        const size_t leftNear = firstArrival(leftInput.left, threshold);
        const size_t leftFar = firstArrival(leftInput.right, threshold);
        const size_t rightNear = firstArrival(rightInput.right, threshold);
        const size_t rightFar = firstArrival(rightInput.left, threshold);
        EXPECT_LT(leftNear, leftFar);
        EXPECT_LT(rightNear, rightFar);
        // Within 0.2 ms: exact for a room's direct sound, noise decides for the plate's onset.
        EXPECT_NEAR(double(leftNear), double(rightNear), 19.0) << "mirror images arrive together";
        EXPECT_NEAR(double(leftFar), double(rightFar), 19.0);

        // Mirrored paths carry the same energy...
        const double nearRatioDb = 10.0 * std::log10(energy(rightInput.right) / energy(leftInput.left));
        const double farRatioDb = 10.0 * std::log10(energy(rightInput.left) / energy(leftInput.right));
        // 0.5 dB allows an energy ratio between about 0.89 and 1.12.
        EXPECT_NEAR(nearRatioDb, 0.0, 0.5);
        EXPECT_NEAR(farRatioDb, 0.0, 0.5);

        // ...but their tails are different noise, not the same samples.
        const size_t tailBegin = 9600, tailEnd = 48000;
        EXPECT_LT(std::abs(correlation(leftInput.left, rightInput.right, tailBegin, tailEnd)), 0.2);
        // This pair takes the left output of each input, a near path against a far one.
        EXPECT_LT(std::abs(correlation(leftInput.left, rightInput.left, tailBegin, tailEnd)), 0.2);
    }
}

} // namespace
