#pragma once

namespace pluginbench
{

struct LoadCase
{
    int blockSize = 512;
    double rate = 48000.0;
    int chamber = 9;
    float stretch = 2.0f;
    double audioSeconds = 20.0;
    // Paced: blocks are called at the host's period, as a sound card would.
    // Free-running: back to back, as fast as the machine goes.
    bool paced = true;
};

struct LoadResult
{
    double cpuPerAudioSecond = 0.0; // process CPU seconds per second of audio, all threads
    double worstBlock = 0.0;        // longest processBlock as a fraction of the block's duration
    double p999Block = 0.0;
    double medianBlock = 0.0;
    long lateBlocks = 0; // calls that started after their period had begun
    bool installed = false;
};

// Runs a prepared stereo double-precision processor in real-time mode after
// its preparation has finished.
LoadResult measureAudioLoad(const LoadCase& c);

} // namespace pluginbench
