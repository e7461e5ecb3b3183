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
    long overruns = 0;   // calls longer than their block's duration: a dropout at this buffer size
    long overrunsAtTailBoundary = 0; // ... of which the block that ends a tail block
    double wallPerAudioSecond = 0.0;
    bool installed = false;
    bool realtimeThread = false; // the calls ran at a real-time priority, as a host's audio thread
};

// Runs a prepared stereo double-precision processor in real-time mode after
// its preparation has finished.
LoadResult measureAudioLoad(const LoadCase& c);

} // namespace pluginbench
