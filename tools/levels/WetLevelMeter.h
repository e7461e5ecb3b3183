#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace corvalune::levels
{
struct WetLevelSetting
{
    int chamber = 0;
    double sampleRate = 48000.0;
    double stretch = 1.0;
    bool monoSource = false; // one pink noise on both inputs instead of two independent ones
};

struct WetLevel
{
    double loudnessLu = 0.0;  // K-weighted loudness of the wet output against the dry input
    double pinkPowerDb = 0.0; // the same without the K-weighting
};

// Measures a chamber's level at full wet through a VST3 bundle, the way a host renders a
// project offline: pink noise (20 Hz .. 20 kHz) in, then silence until the reverb has rung
// out; the whole output's energy against the input's. For steady pink noise this is the
// difference in loudness a listener hears between full wet and dry.
class WetLevelMeter
{
public:
    explicit WetLevelMeter(juce::File bundle, double noiseSeconds = 1.5, int blockSize = 4096);

    // Nothing when the bundle cannot be loaded or refuses the layout; error says why.
    std::optional<WetLevel> measure(const WetLevelSetting& setting, juce::String& error) const;

private:
    juce::File bundle;
    double noiseSeconds;
    int blockSize;
};
} // namespace corvalune::levels
