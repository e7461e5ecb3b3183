#pragma once

#include "preparation/ChamberSamples.h"
#include "preparation/StretchLoudness.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// One chamber's four responses as decoded from its files, at the files' own rate.
// Read-only once it is in a cache: the cache gives it its loudness before storing it (a
// chamber made otherwise measures it when first asked).
struct DecodedChamber : juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<DecodedChamber>;

    // The files hold 24-bit or single-precision samples: float keeps them exactly at half
    // the size of double.
    std::vector<ChamberSamples> responses; // one per agent
    std::vector<double> rates;             // Hz, index-parallel to responses

    // The amplitude factor that keeps the chamber as loud stretched as unstretched (1 at
    // stretch 1). It needs the chamber's spectrum, measured once (see measureLoudness).
    double getStretchCorrection(double stretch, double hostRate) const;

    // Measures the chamber's spectrum unless that has been done; a caller arriving while
    // another measures waits for it.
    void measureLoudness() const;

    // Takes a measure made earlier from the same samples instead of measuring, unless the
    // chamber has one already. A chamber decoded again sounds the same: measuring it again
    // would cost far more than decoding it.
    void adoptLoudness(std::shared_ptr<const StretchLoudness> measured) const;
    std::shared_ptr<const StretchLoudness> getLoudness() const;

    size_t getByteSize() const;

private:
    mutable std::once_flag loudnessMeasured;
    mutable std::shared_ptr<const StretchLoudness> loudness;
};

// Decoded chambers shared by every processor of the process: one copy per chamber,
// held while some preparation uses it and afterwards only within a bound, so that
// going back to a recent chamber skips the decoding without keeping all ten. Each
// chamber's loudness measure, small and dearer than the decoding, is kept for the
// process and given to the chamber whenever it is decoded again.
// Processors reach the shared one through juce::SharedResourcePointer<ChamberCache>,
// so it lives while any processor does.
//
// Only preparation threads and the message thread call it; the audio thread never
// does, so its mutex never delays audio.
class ChamberCache
{
public:
    using Decoder = std::function<DecodedChamber::Ptr()>;

    static constexpr size_t defaultUnusedChambersToKeep = 1;

    explicit ChamberCache(size_t unusedChambersToKeep = defaultUnusedChambersToKeep);
    ~ChamberCache();

    // The chamber from the cache, or decoded by decode (outside the lock, so other
    // preparations go on meanwhile), given its loudness measure and then stored: the
    // measure kept from an earlier decoding, or a new one, measured now while the
    // preparation has allocated nothing else. Null when decode gives nothing;
    // the holder gives it back with release(). Two preparations that decode the same
    // chamber at once both get the copy stored first.
    DecodedChamber::Ptr acquire(int chamber, const Decoder& decode);

    // Gives a holder's reference back (and nulls it); chambers nobody holds are then
    // forgotten beyond the most recently released unusedChambersToKeep.
    void release(DecodedChamber::Ptr& held);

    // Forgets every chamber that nobody holds.
    void dropUnused();

    bool contains(int chamber) const;
    // How many holders outside the cache the chamber has (0 when unused or absent).
    int getHolderCount(int chamber) const;
    size_t getChamberCount() const;
    size_t getByteSize() const;

private:
    struct Entry
    {
        DecodedChamber::Ptr chamber;
        std::uint64_t lastReleased = 0;
    };

    // Takes the entries beyond the bound out of the map; the caller frees them unlocked.
    std::vector<DecodedChamber::Ptr> trimLocked(size_t keepUnused);

    const size_t unusedToKeep;
    mutable std::mutex lock;
    std::map<int, Entry> entries;
    std::map<int, std::shared_ptr<const StretchLoudness>> loudnessMeasures;
    std::uint64_t releaseCounter = 0;

    JUCE_DECLARE_NON_COPYABLE(ChamberCache)
};
