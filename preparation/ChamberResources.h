#pragma once

// The ten chambers and the pair of embedded WAV files each one is made of.
// The _L file (side 0) is the room's answer to the left input, the _R file (side 1) its
// answer to the right input; in each file channel 0 is the left output, channel 1 the right.

constexpr int chamberCount = 10;

struct ChamberResource
{
    const char* data = nullptr; // the WAV file's bytes, read in place
    int size = 0;

    bool exists() const { return data != nullptr; }
};

// The file of chamber chamberIndex (0 .. 9) for the given side (0: _L, 1: _R); no resource
// for an index or a side out of range.
ChamberResource getChamberResource(int chamberIndex, int side);

// The chamber's choice text, e.g. "Classic Chamber"; nullptr out of range.
const char* getChamberName(int chamberIndex);

// Tells the system that the process no longer needs the file's bytes in memory (they
// stay in the library on disk and come back when read again): once a chamber is decoded,
// its files would otherwise stay resident in every process that ever selected it. Only
// pages that lie entirely inside the file's bytes are given back.
void releaseChamberResourcePages(const ChamberResource& resource);
