#include "BundleFixture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
struct Settings
{
    int chamber;
    const char* stretch;
    const char* predelay;
};

struct ChangeCase
{
    const char* name;
    Settings before, after;
};

// Chamber, stretch and pre-delay each changed under steady noise. Before the
// change the reverb has built up fully (the warm-up of 4 s exceeds the time in
// which each of these responses gathers 99.9 % of its energy, plus the
// pre-delay).
const ChangeCase changeTable[] = {
    {"chamber Main Studio Room to Classic Chamber", {5, "1", "0"}, {2, "1", "0"}},
    {"chamber Digital Buddha to Small Dry Room", {9, "1", "0"}, {7, "1", "0"}},
    {"chamber Small Dry Room to Deep Lush Plate", {7, "1", "0"}, {8, "1", "0"}},
    {"stretch 1 to 2", {2, "1", "0"}, {2, "2", "0"}},
    {"stretch 2 to 0.5", {3, "2", "0"}, {3, "0.5", "0"}},
    {"pre-delay 0 to 0.5 s", {2, "1", "0"}, {2, "1", "0.5"}},
    {"pre-delay 0.3 to 1 s", {5, "1", "0.3"}, {5, "1", "1"}},
    {"pre-delay 1 s to 0", {5, "1", "1"}, {5, "1", "0"}},
    {"all three at once", {1, "1.5", "0.2"}, {6, "0.8", "0.7"}},
};

constexpr int block = 512;
constexpr int warmUpSeconds = 4;
constexpr int afterSeconds = 3;

void setPlain(juce::AudioProcessor& plugin, const char* id, const juce::String& text)
{
    auto& p = hostParameter(plugin, id);
    p.setValueNotifyingHost(p.getValueForText(text));
}

void apply(juce::AudioProcessor& plugin, const Settings& s)
{
    hostParameter(plugin, "chamber").setValueNotifyingHost(static_cast<float>(s.chamber) / 9.0f);
    setPlain(plugin, "stretch", s.stretch);
    setPlain(plugin, "predelay", s.predelay);
}

double toDb(double meanSquare)
{
    return 10.0 * std::log10(std::max(meanSquare, 1e-30));
}

// The wet output's level in short windows while steady noise plays, offline
// (each block waits for a pending preparation, as a bounce does), so every run
// is the same.
std::vector<double> windowLevels(const ChangeCase& c, double rate, int window, int seconds,
                                 int changeAtSecond)
{
    auto plugin = preparedPlugin(2, true, rate, block);
    std::vector<double> levels;
    if (plugin == nullptr)
        return levels;
    setPlain(*plugin, "dryWet", "1");
    apply(*plugin, c.before);

    juce::AudioBuffer<double> buffer(2, block);
    juce::MidiBuffer midi;
    juce::Random random(5);
    double sum = 0.0;
    int inWindow = 0;
    const int blocks = seconds * static_cast<int>(rate) / block;
    const int changeBlock = changeAtSecond * static_cast<int>(rate) / block;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == changeBlock)
            apply(*plugin, c.after);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample(ch, i, 0.2 * (random.nextDouble() * 2.0 - 1.0));
        plugin->processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            sum += buffer.getSample(0, i) * buffer.getSample(0, i) +
                   buffer.getSample(1, i) * buffer.getSample(1, i);
            if (++inWindow == window)
            {
                levels.push_back(toDb(sum / (2 * window)));
                sum = 0.0;
                inWindow = 0;
            }
        }
    }
    plugin->releaseResources();
    return levels;
}

double meanLevel(const std::vector<double>& levels, size_t from, size_t to)
{
    double power = 0.0;
    for (size_t i = from; i < to; ++i)
        power += std::pow(10.0, levels[i] / 10.0);
    return toDb(power / static_cast<double>(to - from));
}

// A change of chamber, stretch or pre-delay under a steady signal leaves no gap:
// no window of about 21 ms after it is more than 6 dB below the quieter of the
// steady levels before and after. One line per case shows the margin.
TEST(ParameterChange, UnderSteadyNoiseNoWindowDipsMoreThan6dB)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& c : changeTable)
        {
            const std::string name =
                std::string(c.name) + " at " + juce::String(rate / 1000.0).toStdString() + " kHz";
            SCOPED_TRACE(name);
            const int window = rate > 50000.0 ? 2048 : 1024;
            const size_t windowsPerSecond = static_cast<size_t>(rate) / static_cast<size_t>(window);
            const auto levels = windowLevels(c, rate, window, warmUpSeconds + afterSeconds, warmUpSeconds);
            // The window in which the change comes.
            const size_t change =
                static_cast<size_t>(warmUpSeconds * static_cast<int>(rate) / block * block / window);
            ASSERT_GT(levels.size(), change + 2 * windowsPerSecond);
            const double before = meanLevel(levels, change - windowsPerSecond, change);
            const double after = meanLevel(levels, levels.size() - windowsPerSecond, levels.size());
            ASSERT_GT(before, -40.0) << "the reverb must sound before the change";
            ASSERT_GT(after, -40.0) << "the reverb must sound after the change";

            size_t deepest = change;
            for (size_t i = change; i < levels.size(); ++i)
                if (levels[i] < levels[deepest])
                    deepest = i;
            const double margin = levels[deepest] - (std::min(before, after) - 6.0);
            std::printf(
                "%-50s steady %6.1f -> %6.1f dB, lowest window %6.1f dB (%.2f s after), margin %4.1f dB\n",
                name.c_str(), before, after, levels[deepest],
                static_cast<double>((deepest - change) * static_cast<size_t>(window)) / rate, margin);
            EXPECT_GT(margin, 0.0) << "the lowest window is more than 6 dB below the quieter steady level";
        }
}
} // namespace
