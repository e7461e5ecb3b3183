#pragma once

#include "engine/TwoStageFFTConvolver.h"
#include "plugin/FeedHistory.h"
#include "preparation/DataBuffer.h"

#include <cstdint>
#include <functional>
#include <vector>

// Brings a new convolver up to date with the input that the convolver it
// replaces has heard, so that from its first block it sounds as if it had been
// running all along (as far back as it was primed): a change of chamber or
// stretch then neither drops the reverb out nor lets it build up again.
class ConvolverPriming
{
public:
    // Primes from startPosition on, with the history of one input side.
    ConvolverPriming(const FeedHistory& history, int side, std::uint64_t startPosition);

    // Feeds history positions [position, target) through the convolver and
    // discards its output. False when shouldStop answered true between pieces;
    // the position then tells how far it got.
    bool feedUntil(fftfalter::DoubleFFTFalter& convolver, std::uint64_t target,
                   const std::function<bool()>& shouldStop = {});

    // Feeds what every agent has convolved beyond the position, again and again
    // while audio goes on, until it has caught up (or a few rounds have passed).
    bool catchUp(fftfalter::DoubleFFTFalter& convolver, const std::function<bool()>& shouldStop = {});

    std::uint64_t getPosition() const noexcept { return position; }

    // Convolvers that share their input's spectra must stay in step: these feed each with its own
    // priming a piece at a time in turn, so that none runs more than a piece ahead of the others.
    struct Member
    {
        ConvolverPriming& priming;
        fftfalter::DoubleFFTFalter& convolver;
    };
    static bool feedTogether(const std::vector<Member>& members, std::uint64_t target,
                             const std::function<bool()>& shouldStop = {});
    static bool catchUpTogether(const std::vector<Member>& members,
                                const std::function<bool()>& shouldStop = {});

    // The longest piece fed at once.
    static constexpr size_t pieceLength = 4096;

private:
    const FeedHistory& history;
    const int side;
    std::uint64_t position;
    std::vector<double> input;
    std::vector<double> discarded;
};

// The smallest length from the start within which every response holds at least
// the given fraction of its energy: priming further back changes the sound by
// less than the rest of the energy.
size_t primingLength(const std::vector<DataBuffer<double>::Ptr>& responses, double energyFraction);
