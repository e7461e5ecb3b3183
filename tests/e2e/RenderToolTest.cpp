/*
 * Runs the command-line render tool as a child process against the built plug-in bundle, then
 * checks the files and messages it produces. runRender wraps the tool in a shell that appends an
 * exit marker, and splits the printed text from the exit status. writeWav and handMadeWav build
 * the input files, and readWav reads a result back for checking. RenderFixture gives each test a
 * fresh directory and deletes it afterwards. The tests cover output length, rate, channel count
 * and bit depth, the default tail, one-line errors, damaged files and aliased paths, and signals
 * that arrive during the write.
 */
#include "BundleFixture.h"

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Result of one tool run. exitCode stays -1 when the process could not start or no exit marker was
// found, and the tests treat that as having no exit status.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs the tool through a shell that reports its exit status, so that a crash
// (128 + the signal) is told apart from a clean exit.
RunResult runRender(const juce::StringArray& args)
{
    // In the sh -c script, $0 is the tool path and $@ the words after it, so the tool sees
    // "--plugin <bundle>" followed by the test's arguments. The echoed "[exit $?]" carries the
    // status, which for a child killed by a signal is 128 plus the signal number.
    juce::StringArray command{"/bin/sh",
                              "-c",
                              "\"$0\" \"$@\"; echo \"[exit $?]\"",
                              CORVALUNE_RENDER_PATH,
                              "--plugin",
                              builtBundle().getFullPathName()};
    command.addArray(args);
    juce::ChildProcess process;
    RunResult result;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // All output is read before waiting, so the child never blocks on a full pipe. The 120 s wait
    // puts a limit on a run that hangs.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    // lastIndexOf finds the shell's marker even if the tool printed "[exit " earlier. For
    // "err\n[exit 2]\n" the marker is at 4, so substring(10) is "2]\n", getIntValue gives 2, and
    // output keeps "err\n".
    const auto marker = output.lastIndexOf("[exit ");
    if (marker < 0)
        return result;
    result.exitCode = output.substring(marker + 6).getIntValue();
    result.output = output.substring(0, marker);
    return result;
}

// When the file can't be opened as WAV, every field stays zero and samples stays empty, so a
// failed read shows up as mismatched expectations.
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
    // The length is narrowed to int, which holds for the sizes the tests write.
    info.samples.setSize(info.channels, static_cast<int>(info.length));
    reader->read(&info.samples, 0, static_cast<int>(info.length), 0, true, true);
    return info;
}

// Writes a 24-bit WAV of a 441 Hz sine at the given amplitude, with channel ch shifted by ch
// radians so the channels differ. The file is deleted first because a file output stream opens at
// the end of an existing file.
void writeWav(const juce::File& file, int channels, double rate, int length, float amplitude = 0.5f)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.release(), rate, static_cast<unsigned>(channels), 24, {}, 0));
    juce::AudioBuffer<float> buffer(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i,
                             amplitude * static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / rate + ch)));
    // The writer is destroyed at the end of scope, which finalises the header.
    writer->writeFromAudioSampleBuffer(buffer, 0, length);
}

// Each test gets an empty directory created at a temporary file's unused name, and TearDown
// removes it with everything inside.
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

// Each case renders a sine and expects the output to keep its rate and channel count, to be
// 24-bit, and to be as long as the input plus the tail. For example, --tail 0.5 at 44.1 kHz adds
// 0.5 × 44100 = 22050 samples, so 4410 input samples become 26460.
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
        // Removing the previous case's output makes sure readWav sees this run's file and not a
        // leftover.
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
    // in.wav now holds the last case's input: 2 channels at 96 kHz, 9601 samples.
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
    // The output must be longer than 4800 + 9600 = 14400 samples (input plus 0.2 s) and shorter
    // than 4800 + 144000 (input plus 3 s).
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
    // Every case must fail with a nonzero status, a message that starts with the tool's prefix and
    // contains the expected phrase, and no output file.
    for (const auto& c : cases)
    {
        const auto result = runRender(c.args);
        EXPECT_NE(result.exitCode, 0) << c.name;
        EXPECT_TRUE(result.output.contains(c.messagePart)) << c.name << ": " << result.output;
        EXPECT_TRUE(result.output.startsWith("corvalune-render: ")) << c.name << ": " << result.output;
        EXPECT_FALSE(out.exists()) << c.name;
        // The folder holds only good.wav, three.wav and text.wav, so a count of 3 means neither
        // the output nor a temporary file appeared.
        EXPECT_EQ(
            folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(),
            3)
            << c.name << ": no temporary file may be left behind";
    }
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// A WAV header written by hand: any format tag, bit depth and data size claim.
juce::MemoryBlock handMadeWav(int formatTag, int channels, int rate, int bits, juce::uint32 claimedDataBytes,
                              int actualDataBytes)
{
    juce::MemoryOutputStream out;
    // blockAlign rounds bits up to whole bytes per channel. For example, 12-bit stereo gives 2 × 2
    // = 4 and 4-bit stereo gives 2 × 1 = 2.
    const int blockAlign = channels * ((bits + 7) / 8);
    out.write("RIFF", 4);
    // The RIFF size is 36 plus the claimed data size: 4 bytes for "WAVE", 24 for the fmt chunk
    // (8-byte header plus 16) and 8 for the data chunk header. Using the claimed size rather than
    // the actual one lets the header lie.
    out.writeInt(static_cast<int>(36 + claimedDataBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(static_cast<short>(formatTag));
    out.writeShort(static_cast<short>(channels));
    out.writeInt(rate);
    out.writeInt(rate * blockAlign);
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(static_cast<short>(bits));
    out.write("data", 4);
    out.writeInt(static_cast<int>(claimedDataBytes));
    // A fixed seed makes every run write the same data bytes.
    juce::Random random(7);
    for (int i = 0; i < actualDataBytes; ++i)
        out.writeByte(static_cast<char>(random.nextInt(256)));
    return out.getMemoryBlock();
}

// Every bad file and argument gets either a render or a one-line error: never
// a crash, never a partial output, never a changed input, never a leftover
// temporary file.
TEST_F(RenderFixture, BadFilesAndArgumentsGetARenderOrAOneLineError)
{
    const auto in = folder.getChildFile("in.wav");
    writeWav(in, 2, 48000.0, 4800);
    const auto out = folder.getChildFile("out.wav");

    const auto file = [&](const char* name, const juce::MemoryBlock& bytes)
    {
        const auto f = folder.getChildFile(name);
        f.replaceWithData(bytes.getData(), bytes.getSize());
        return f.getFullPathName();
    };
    // The header claims just under 2 GB, but only 4096 − 44 = 4052 bytes follow it, so the whole
    // file is 4096 bytes.
    const auto claims2GB = file("claims2GB.wav", handMadeWav(1, 2, 48000, 16, 0x7ffff000u, 4096 - 44));
    const auto twelveBit = file("twelve.wav", handMadeWav(1, 2, 48000, 12, 4000, 4000));
    const auto adpcm = file("adpcm.wav", handMadeWav(2, 2, 48000, 4, 4000, 4000));
    const auto noRate = file("norate.wav", handMadeWav(1, 2, 0, 16, 4000, 4000));
    const auto headerOnly = file("header.wav", handMadeWav(1, 2, 48000, 16, 0, 0));
    const auto empty = file("empty.wav", {});
    // Halving a good file keeps its header but drops the back half of its samples, so the header's
    // size claim is too large.
    juce::MemoryBlock cutGood = bytesOf(in);
    cutGood.setSize(cutGood.getSize() / 2);
    const auto halfFile = file("half.wav", cutGood);

    const auto loud = folder.getChildFile("loud.wav");
    writeWav(loud, 2, 48000.0, 4800, 0.9f);
    const auto symlink = folder.getChildFile("link.wav");
    ASSERT_TRUE(in.createSymbolicLink(symlink, true));
    const auto hardLink = folder.getChildFile("hard.wav");
    // A hard link shares the input's inode, so comparing path strings cannot tell it apart from
    // the input.
    ASSERT_EQ(::link(in.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // relativeIn and dotted name the same input file through different spellings of its path.
    const auto relativeIn = "./" + in.getRelativePathFrom(juce::File::getCurrentWorkingDirectory());
    const auto dotted = folder.getFullPathName() + "/./in.wav";

    enum Outcome
    {
        render,
        error
    };
    struct Case
    {
        const char* name;
        juce::StringArray args;
        Outcome outcome;
        const char* messagePart; // in the error, or in a warning of a render
        // Expected bit depth of a rendered output when a case sets none.
        int bits = 24;
    };
    const auto o = out.getFullPathName();
    const auto i = in.getFullPathName();
    const Case cases[] = {
        {"output is the input", {i, i}, error, "is the input file"},
        {"output is ./ the input", {i, relativeIn}, error, "is the input file"},
        {"output is dir/./input", {i, dotted}, error, "is the input file"},
        {"output is a symbolic link to the input",
         {i, symlink.getFullPathName()},
         error,
         "is the input file"},
        {"output is a hard link to the input", {i, hardLink.getFullPathName()}, error, "is the input file"},
        {"output is a directory", {i, folder.getFullPathName()}, error, "directory"},
        {"header claims 2 GB in a 4 KB file", {"--tail", "0", claims2GB, o}, render, "truncated"},
        {"a good file cut in half", {"--tail", "0", halfFile, o}, render, "truncated"},
        {"12-bit samples", {twelveBit, o}, error, "12-bit"},
        {"ADPCM", {adpcm, o}, error, "cannot read"},
        {"no sample rate", {noRate, o}, error, "cannot read"},
        {"empty file", {empty, o}, error, "cannot read"},
        {"header without samples", {"--tail", "0.1", headerOnly, o}, render, ""},
        {"bits 12", {"--bits", "12", i, o}, error, "--bits"},
        {"bits missing its value", {i, o, "--bits"}, error, "--bits"},
        {"bits 16", {"--tail", "0", "--bits", "16", i, o}, render, "", 16},
        {"bits 32f", {"--tail", "0", "--bits", "32f", i, o}, render, "", 32},
        {"clipping is counted",
         {"--tail", "0", "--set", "input=6", "--set", "dryWet=0", loud.getFullPathName(), o},
         render,
         "samples clipped"},
        {"nothing clips in float",
         {"--tail", "0", "--set", "input=6", "--set", "dryWet=0", "--bits", "32f", loud.getFullPathName(), o},
         render,
         "",
         32},
    };

    // The listing is taken after every input exists, so a case may add only out.wav.
    const auto filesBefore =
        folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    const auto inputBefore = bytesOf(in);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        out.deleteFile();
        const auto result = runRender(c.args);
        // -1 means no exit marker was read, and a status of 128 or more is how the shell reports
        // death by a signal.
        ASSERT_GE(result.exitCode, 0) << "no exit status: " << result.output;
        EXPECT_LT(result.exitCode, 128) << "crashed: " << result.output;
        EXPECT_EQ(bytesOf(in), inputBefore) << "the input changed";

        if (c.outcome == error)
        {
            EXPECT_NE(result.exitCode, 0) << result.output;
            EXPECT_TRUE(result.output.startsWith("corvalune-render: ")) << result.output;
            EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << result.output;
            EXPECT_FALSE(out.exists());
        }
        else
        {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            const auto info = readWav(out);
            EXPECT_EQ(info.channels, 2);
            EXPECT_EQ(info.bits, c.bits);
        }
        EXPECT_TRUE(result.output.contains(c.messagePart)) << result.output;
        // An empty messagePart matches any output through contains, so these cases also require
        // the tool to print nothing.
        if (juce::String(c.messagePart).isEmpty())
        {
            EXPECT_TRUE(result.output.isEmpty()) << result.output;
        }

        auto files = folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        // out.wav is counted only when it exists, so any other new file fails this check.
        EXPECT_EQ(files.size(), filesBefore.size() + (out.exists() ? 1 : 0))
            << "a temporary file was left behind";
    }

    // Truncated files are rendered as far as they go, not as far as they claim.
    ASSERT_EQ(runRender({"--tail", "0", claims2GB, o}).exitCode, 0);
    // 4052 bytes of 16-bit stereo at 4 bytes per frame give 1013 frames, and with --tail 0 that is
    // the whole output.
    EXPECT_EQ(readWav(out).length, (4096 - 44) / 4);
}

// A render stopped by SIGTERM or SIGINT while it writes leaves no hidden
// temporary file behind. The signal is sent once the temporary file is seen;
// a long input gives the write time to be caught.
TEST_F(RenderFixture, InterruptedWriteLeavesNoTemporaryFile)
{
    const auto in = folder.getChildFile("long.wav");
    // 240 s of stereo at 48 kHz is 11,520,000 frames, about 69 MB at 24 bits.
    writeWav(in, 2, 48000.0, 48000 * 240);
    const auto out = folder.getChildFile("out.wav");
    // The pattern takes the tool's temporary file to be a hidden name starting with ".out".
    // Finding one means the write has begun.
    const auto temporaryFiles = [&]
    { return folder.findChildFiles(juce::File::findFiles, false, ".out*", juce::File::FollowSymlinks::no); };

    for (int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt)
        {
            // The strings are built before fork, so the child only needs to call execl and _exit.
            const std::string tool = CORVALUNE_RENDER_PATH;
            const std::string bundle = builtBundle().getFullPathName().toStdString();
            const std::string input = in.getFullPathName().toStdString();
            const std::string output = out.getFullPathName().toStdString();
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0)
            {
                execl(tool.c_str(), tool.c_str(), "--plugin", bundle.c_str(), "--set", "bypass=1", "--tail",
                      "0", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
                // _exit skips the parent's exit handlers and copied stdio buffers in the child,
                // and 127 reports that exec failed.
                _exit(127);
            }
            int status = 0;
            // Polls without sleeping until the child exits or the temporary file appears. If the
            // child finishes first, the attempt counts as missed and another run starts, up to
            // five in all.
            while (waitpid(pid, &status, WNOHANG) == 0)
            {
                if (!temporaryFiles().isEmpty())
                {
                    kill(pid, signal);
                    waitpid(pid, &status, 0);
                    caught = true;
                    break;
                }
            }
            if (caught)
            {
                // WIFSIGNALED requires the tool to die from the signal, not catch it and exit
                // normally.
                EXPECT_TRUE(WIFSIGNALED(status)) << "the process ends as the signal asks";
                EXPECT_TRUE(temporaryFiles().isEmpty());
                EXPECT_FALSE(out.exists());
            }
            out.deleteFile();
        }
        // GTEST_SKIP returns from the whole test, so a SIGTERM that is never caught also skips the
        // SIGINT pass.
        if (!caught)
            GTEST_SKIP() << "the write finished before the temporary file was seen";
    }
}
} // namespace
