#pragma once

namespace pluginbench
{

// A bounce (offline mode) whose chamber, stretch or pre-delay is automated on every block.
struct BounceCase
{
    const char* automated = "stretch"; // parameter ID moved on every block
    int chamber = 9;
    double rate = 48000.0;
    int blockSize = 512;
    double audioSeconds = 10.0;
};

struct BounceResult
{
    double wallSeconds = 0.0;
    double speed = 0.0; // audio seconds per wall-clock second: above 1 is faster than real time
    int preparations = 0;
};

BounceResult measureOfflineBounce(const BounceCase& c);

} // namespace pluginbench
