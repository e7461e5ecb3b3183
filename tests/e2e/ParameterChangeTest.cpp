#include "BundleFixture.h"

#include <cmath>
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
// change the reverb has built up fully (the warm-up exceeds the time in which
// each of these responses gathers 99.9 % of its energy, plus the pre-delay).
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

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int window = 1024; // about 21 ms
constexpr int warmUpSeconds = 5;
constexpr int afterSeconds = 5;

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
std::vector<double> windowLevels(const ChangeCase& c, int seconds, int changeAtSecond)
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
    for (int b = 0; b < blocks; ++b)
    {
        if (b == changeAtSecond * static_cast<int>(rate) / block)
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
// no window after it is more than 6 dB below the quieter of the steady levels
// before and after.
TEST(ParameterChange, UnderSteadyNoiseNoWindowDipsMoreThan6dB)
{
    const size_t windowsPerSecond = static_cast<size_t>(rate) / window;
    for (const auto& c : changeTable)
    {
        SCOPED_TRACE(c.name);
        const auto levels = windowLevels(c, warmUpSeconds + afterSeconds, warmUpSeconds);
        const size_t change = warmUpSeconds * static_cast<size_t>(rate) / window;
        ASSERT_GT(levels.size(), change + 2 * windowsPerSecond);
        const double before = meanLevel(levels, change - windowsPerSecond, change);
        const double after = meanLevel(levels, levels.size() - windowsPerSecond, levels.size());
        ASSERT_GT(before, -40.0) << "the reverb must sound before the change";
        ASSERT_GT(after, -40.0) << "the reverb must sound after the change";

        const double floor = std::min(before, after) - 6.0;
        size_t deepest = change;
        for (size_t i = change; i < levels.size(); ++i)
            if (levels[i] < levels[deepest])
                deepest = i;
        EXPECT_GT(levels[deepest], floor)
            << "steady " << before << " dB before, " << after << " dB after; " << levels[deepest] << " dB at "
            << static_cast<double>((deepest - change) * window) / rate << " s after the change";
    }
}
} // namespace
