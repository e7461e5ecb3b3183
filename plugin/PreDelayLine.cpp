/*
 * Delays the feeds through one power-of-two ring per side. When the requested delay changes, it
 * fades linearly between two read taps, the old delay and the new one, over fadeLength samples.
 * process settles which fade runs. run writes the block and reads the taps for one side. The
 * shared writeIndex moves on only after both sides are done.
 */
#include "plugin/PreDelayLine.h"

#include <algorithm>

void PreDelayLine::prepare(size_t maxDelay, int maxBlock, size_t crossfadeLength)
{
    size_t capacity = 1;
    // The ring must hold a whole block plus the longest delay. For example, maxDelay 1000 and
    // maxBlock 512 need at least 1513, so the capacity is 2048 and the mask is 2047.
    while (capacity < maxDelay + static_cast<size_t>(std::max(maxBlock, 1)) + 1)
        capacity <<= 1;
    for (auto& ring : rings)
        ring.assign(capacity, 0.0);
    mask = capacity - 1;
    writeIndex = 0;
    maxDelaySamples = maxDelay;
    fadeLength = std::max<size_t>(crossfadeLength, 1);
    fadingFrom = fadingTo = 0;
    fadeProgress = 0;
    delayKnown = false;
}

void PreDelayLine::process(double* const* feeds, int numFeeds, int n, size_t requestedDelay) noexcept
{
    if (rings[0].empty() || n <= 0)
        return;
    requestedDelay = std::min(requestedDelay, maxDelaySamples);

    if (!delayKnown)
    {
        fadingFrom = fadingTo = requestedDelay;
        delayKnown = true;
    }
    else if (fadingFrom == fadingTo && requestedDelay != fadingTo)
    {
        fadingTo = requestedDelay;
        fadeProgress = 0;
    }

    Taps after{fadingFrom, fadingTo, fadeProgress};
    for (int side = 0; side < std::min(numFeeds, 2); ++side)
        after = run(rings[side], feeds[side], n, {fadingFrom, fadingTo, fadeProgress});
    fadingFrom = after.from;
    fadingTo = after.to;
    fadeProgress = after.progress;
    // writeIndex advances only here, after both sides have run, because run reads from it.
    writeIndex = (writeIndex + static_cast<size_t>(n)) & mask;
}

PreDelayLine::Taps PreDelayLine::run(std::vector<double>& ring, double* feed, int n, Taps taps) const noexcept
{
    // The block is written before any reads, so a delay of 0 reads the current sample.
    for (int i = 0; i < n; ++i)
        ring[(writeIndex + static_cast<size_t>(i)) & mask] = feed[i];

    for (int i = 0; i < n; ++i)
    {
        // Adding ring.size() keeps now at least as large as any delay, since every delay is below
        // the capacity.
        const size_t now = writeIndex + static_cast<size_t>(i) + ring.size();
        const double sounding = ring[(now - taps.from) & mask];
        if (taps.from == taps.to)
        {
            feed[i] = sounding;
            continue;
        }
        // progress is incremented before the share is computed, so the fade's last sample is fully
        // the new tap. With fadeLength 4, the shares are 0.25, 0.5, 0.75 and 1.
        ++taps.progress;
        const double incoming = ring[(now - taps.to) & mask];
        const double share = static_cast<double>(taps.progress) / static_cast<double>(fadeLength);
        feed[i] = sounding + share * (incoming - sounding);
        if (taps.progress >= fadeLength)
        {
            taps.from = taps.to;
            taps.progress = 0;
        }
    }
    return taps;
}
