#include "BundleFixture.h"

#include <cmath>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runRender(const juce::StringArray& args)
{
    juce::StringArray command{CORVALUNE_RENDER_PATH, "--plugin", builtBundle().getFullPathName()};
    command.addArray(args);
    juce::ChildProcess process;
    RunResult result;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}

struct WavInfo
{
    double sampleRate = 0;
    int channels = 0;
    juce::int64 length = 0;
    int bits = 0;
    juce::AudioBuffer<float> samples;
};

WavInfo readWav(const juce::File& file)
{
    WavInfo info;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return info;
    info.sampleRate = reader->sampleRate;
    info.channels = static_cast<int>(reader->numChannels);
    info.length = reader->lengthInSamples;
    info.bits = static_cast<int>(reader->bitsPerSample);
    info.samples.setSize(info.channels, static_cast<int>(info.length));
    reader->read(&info.samples, 0, static_cast<int>(info.length), 0, true, true);
    return info;
}

void writeWav(const juce::File& file, int channels, double rate, int length)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.release(), rate, static_cast<unsigned>(channels), 24, {}, 0));
    juce::AudioBuffer<float> buffer(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i, 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / rate + ch)));
    writer->writeFromAudioSampleBuffer(buffer, 0, length);
}

struct RenderFixture : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F(RenderFixture, RendersInputPlusTailKeepingRateAndChannels)
{
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        int length;
        juce::StringArray extraArgs;
        juce::int64 expectedLength;
    };
    const Case cases[] = {
        {"stereo 48k, dry only, no tail", 2, 48000.0, 12000, {"--set", "dryWet=0", "--tail", "0"}, 12000},
        {"mono 44.1k with explicit tail",
         1,
         44100.0,
         4410,
         {"--tail", "0.5", "--block", "100"},
         4410 + 22050},
        {"stereo 96k, odd block, units",
         2,
         96000.0,
         9601,
         {"--block", "333", "--set", "input=-6", "--set", "chamber=Deep Lush Plate", "--set", "stretch=1.5",
          "--tail", "0"},
         9601},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto in = folder.getChildFile("in.wav");
        const auto out = folder.getChildFile("out.wav");
        out.deleteFile();
        writeWav(in, c.channels, c.rate, c.length);

        juce::StringArray args = c.extraArgs;
        args.add(in.getFullPathName());
        args.add(out.getFullPathName());
        const auto result = runRender(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;

        const auto info = readWav(out);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bits, 24);
        EXPECT_EQ(info.length, c.expectedLength);
    }

    // Dry only: from the first sample the output is the input to 24-bit precision.
    const auto input = readWav(folder.getChildFile("in.wav"));
    ASSERT_EQ(runRender({"--set", "dryWet=0", "--tail", "0", folder.getChildFile("in.wav").getFullPathName(),
                         folder.getChildFile("dry.wav").getFullPathName()})
                  .exitCode,
              0);
    const auto dry = readWav(folder.getChildFile("dry.wav"));
    ASSERT_EQ(dry.length, input.length);
    for (int ch = 0; ch < input.channels; ++ch)
        for (int i = 0; i < input.length; ++i)
            ASSERT_NEAR(dry.samples.getSample(ch, i), input.samples.getSample(ch, i), 2.0 / 8388608.0) << i;
}

// Without --tail the render rings out for the tail the plug-in reports: the
// length of its installed responses, known once they are in place.
TEST_F(RenderFixture, DefaultTailIsThePluginsReportedTail)
{
    const auto in = folder.getChildFile("in.wav");
    const auto out = folder.getChildFile("out.wav");
    writeWav(in, 2, 48000.0, 4800);
    const auto result =
        runRender({"--set", "chamber=Small Dry Room", in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto info = readWav(out);
    EXPECT_GT(info.length, 4800 + 48000 / 5) << "the small room rings out for a fraction of a second";
    EXPECT_LT(info.length, 4800 + 3 * 48000);
}

TEST_F(RenderFixture, ErrorsAreOneLineWithNonZeroExitAndNoOutputFile)
{
    const auto good = folder.getChildFile("good.wav");
    writeWav(good, 2, 48000.0, 4800);
    const auto surround = folder.getChildFile("three.wav");
    writeWav(surround, 3, 48000.0, 4800);
    const auto notAudio = folder.getChildFile("text.wav");
    notAudio.replaceWithText("this is not a wave file");
    const auto out = folder.getChildFile("out.wav");

    struct ErrorCase
    {
        const char* name;
        juce::StringArray args;
        const char* messagePart;
    };
    const ErrorCase cases[] = {
        {"missing input",
         {folder.getChildFile("none.wav").getFullPathName(), out.getFullPathName()},
         "cannot read"},
        {"unreadable input", {notAudio.getFullPathName(), out.getFullPathName()}, "cannot read"},
        {"three channels", {surround.getFullPathName(), out.getFullPathName()}, "channel count"},
        {"unknown ID",
         {"--set", "size=3", good.getFullPathName(), out.getFullPathName()},
         "unknown parameter"},
        {"stretch out of range",
         {"--set", "stretch=2.5", good.getFullPathName(), out.getFullPathName()},
         "out of range"},
        {"input below range",
         {"--set", "input=-21", good.getFullPathName(), out.getFullPathName()},
         "out of range"},
        {"chamber index out of range",
         {"--set", "chamber=10", good.getFullPathName(), out.getFullPathName()},
         "out of range"},
        {"unknown chamber name",
         {"--set", "chamber=Cathedral", good.getFullPathName(), out.getFullPathName()},
         "unknown value"},
        {"preEQ not whole",
         {"--set", "preEQ=2.5", good.getFullPathName(), out.getFullPathName()},
         "whole number"},
        {"preEQ above range",
         {"--set", "preEQ=6", good.getFullPathName(), out.getFullPathName()},
         "out of range"},
        {"malformed setting", {"--set", "dryWet", good.getFullPathName(), out.getFullPathName()}, "ID=VALUE"},
        {"not a number",
         {"--set", "dryWet=half", good.getFullPathName(), out.getFullPathName()},
         "not a number"},
        {"missing output", {good.getFullPathName()}, "expected an input and an output"},
        {"bad block", {"--block", "0", good.getFullPathName(), out.getFullPathName()}, "--block"},
        {"output folder missing",
         {good.getFullPathName(), folder.getChildFile("no/such/out.wav").getFullPathName()},
         "cannot write"},
    };
    for (const auto& c : cases)
    {
        const auto result = runRender(c.args);
        EXPECT_NE(result.exitCode, 0) << c.name;
        EXPECT_TRUE(result.output.contains(c.messagePart)) << c.name << ": " << result.output;
        EXPECT_TRUE(result.output.startsWith("corvalune-render: ")) << c.name << ": " << result.output;
        EXPECT_FALSE(out.exists()) << c.name;
        EXPECT_EQ(
            folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
            3)
            << c.name << ": no temporary file may be left behind";
    }
}
} // namespace
