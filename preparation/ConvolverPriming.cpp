/*
 * Walks a position forward through one side of a FeedHistory, feeding the convolver pieces of at
 * most pieceLength samples and discarding what it outputs. Because audio keeps committing new
 * history, catching up runs in a bounded number of rounds, each aimed at the committed end as it
 * stands then. Convolvers that share spectra are advanced together, one piece each in turn. The
 * priming holds a reference to the history, which must outlive it.
 */
#include "preparation/ConvolverPriming.h"

#include <algorithm>

namespace
{
// Bounds the chase after a moving end: once the rounds are used up, catchUpTogether returns true
// even if some member is still behind.
constexpr int catchUpRounds = 8;
} // namespace

// Both buffers are sized once, so feeding allocates nothing.
ConvolverPriming::ConvolverPriming(const FeedHistory& historyToRead, int inputSide,
                                   std::uint64_t startPosition)
    : history(historyToRead), side(inputSide), position(startPosition), input(pieceLength),
      discarded(pieceLength)
{
}

bool ConvolverPriming::feedUntil(fftfalter::DoubleFFTFalter& convolver, std::uint64_t target,
                                 const std::function<bool()>& shouldStop)
{
    while (position < target)
    {
        // The stop check comes before each piece, so at most one piece runs after a stop is asked
        // for.
        if (shouldStop && shouldStop())
            return false;
        // From position 0 to target 10000, the pieces are 4096, 4096 and 1808.
        const auto n = static_cast<size_t>(std::min<std::uint64_t>(pieceLength, target - position));
        history.read(side, position, input.data(), n);
        convolver.process(input.data(), discarded.data(), n);
        position += n;
    }
    return true;
}

bool ConvolverPriming::catchUp(fftfalter::DoubleFFTFalter& convolver, const std::function<bool()>& shouldStop)
{
    return catchUpTogether({{*this, convolver}}, shouldStop);
}

bool ConvolverPriming::feedTogether(const std::vector<Member>& members, std::uint64_t target,
                                    const std::function<bool()>& shouldStop)
{
    for (bool behind = true; behind;)
    {
        behind = false;
        for (const auto& member : members)
        {
            // A member already at the target gets step == target, and its feedUntil returns at
            // once.
            const auto step = std::min<std::uint64_t>(target, member.priming.position + pieceLength);
            if (!member.priming.feedUntil(member.convolver, step, shouldStop))
                return false;
            behind = behind || member.priming.position < target;
        }
    }
    return true;
}

bool ConvolverPriming::catchUpTogether(const std::vector<Member>& members,
                                       const std::function<bool()>& shouldStop)
{
    if (members.empty())
        return true;
    for (int round = 0; round < catchUpRounds; ++round)
    {
        // The end is read again each round, from the first member's history.
        const auto target = members.front().priming.history.committedEnd();
        if (std::all_of(members.begin(), members.end(),
                        [target](const Member& member) { return member.priming.position >= target; }))
            return true;
        if (!feedTogether(members, target, shouldStop))
            return false;
    }
    return true;
}

size_t primingLength(const std::vector<DataBuffer<double>::Ptr>& responses, double energyFraction)
{
    size_t length = 0;
    for (const auto& response : responses)
    {
        // Null responses are skipped; with none left, the length stays 0.
        if (response == nullptr)
            continue;
        const auto& samples = response->samples;
        double total = 0.0;
        for (double s : samples)
            total += s * s;
        const double wanted = energyFraction * total;
        double sum = 0.0;
        // Stays at the full size if rounding keeps the sum just short of the target; a silent
        // response reaches its target of 0 at the first sample, giving 1.
        size_t reached = samples.size();
        for (size_t i = 0; i < samples.size(); ++i)
        {
            sum += samples[i] * samples[i];
            if (sum >= wanted)
            {
                reached = i + 1;
                break;
            }
        }
        length = std::max(length, reached);
    }
    return length;
}
