/*
 * Keeps decoded chambers shared between preparations and measures each chamber's stretch loudness
 * once. acquire returns the cached chamber, or decodes one outside the lock and gives it a
 * loudness already measured for that index when one is kept. release stamps the entry with a
 * rising counter and trims unused entries, keeping the most recently released. Loudness measures
 * outlive trimmed entries, so a chamber decoded again skips its measurement. Dropped chambers are
 * handed back in a vector that is destroyed after the lock is released.
 */
#include "preparation/ChamberCache.h"

#include <algorithm>
#include <mutex>

double DecodedChamber::getStretchCorrection(double stretch, double hostRate) const
{
    // An unstretched or empty chamber needs no correction and is not measured here.
    if (stretch == 1.0 || responses.empty())
        return 1.0;
    measureLoudness();
    return loudness->getCorrection(stretch, hostRate);
}

void DecodedChamber::measureLoudness() const
{
    // call_once runs the measurement at most once, even when several threads ask together;
    // adoptLoudness uses the same flag.
    std::call_once(loudnessMeasured,
                   [this]
                   {
                       std::vector<const ChamberSamples*> measured;
                       for (const auto& response : responses)
                           measured.push_back(&response);
                       // Measured at the first response's rate, or at 0.0 when no rate is
                       // recorded.
                       loudness = std::make_shared<StretchLoudness>(measured, rates.empty() ? 0.0 : rates[0]);
                   });
}

void DecodedChamber::adoptLoudness(std::shared_ptr<const StretchLoudness> measured) const
{
    if (measured != nullptr)
        std::call_once(loudnessMeasured, [this, &measured] { loudness = std::move(measured); });
}

std::shared_ptr<const StretchLoudness> DecodedChamber::getLoudness() const
{
    measureLoudness();
    return loudness;
}

size_t DecodedChamber::getByteSize() const
{
    size_t bytes = 0;
    // Counts allocated capacity, not only the samples in use.
    for (const auto& response : responses)
        bytes += response.capacity() * sizeof(float);
    return bytes;
}

ChamberCache::ChamberCache(size_t unusedChambersToKeep) : unusedToKeep(unusedChambersToKeep) {}

ChamberCache::~ChamberCache() = default;

DecodedChamber::Ptr ChamberCache::acquire(int chamber, const Decoder& decode)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = entries.find(chamber);
        if (found != entries.end())
            return found->second.chamber;
    }

    // Decoding runs without the lock, so two threads may decode the same chamber at once.
    DecodedChamber::Ptr decoded = decode();
    if (decoded == nullptr)
        return nullptr;

    std::shared_ptr<const StretchLoudness> known;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = loudnessMeasures.find(chamber);
        if (found != loudnessMeasures.end())
            known = found->second;
    }
    decoded->adoptLoudness(std::move(known));
    auto measured = decoded->getLoudness();

    const std::lock_guard<std::mutex> guard(lock);
    // emplace keeps an existing measure for the index and discards the new one.
    loudnessMeasures.emplace(chamber, std::move(measured));
    auto& entry = entries[chamber];
    if (entry.chamber == nullptr) // else another preparation stored it meanwhile: ours goes
        entry.chamber = decoded;
    return entry.chamber;
}

void ChamberCache::release(DecodedChamber::Ptr& held)
{
    if (held == nullptr)
        return;
    std::vector<DecodedChamber::Ptr> dropped;
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto& [index, entry] : entries)
            if (entry.chamber == held)
                entry.lastReleased = ++releaseCounter;
        // The caller's reference goes before trimming, so this chamber can already count as unused
        // in this call.
        held = nullptr;
        dropped = trimLocked(unusedToKeep);
    }
}

void ChamberCache::dropUnused()
{
    std::vector<DecodedChamber::Ptr> dropped;
    const std::lock_guard<std::mutex> guard(lock);
    dropped = trimLocked(0);
}

std::vector<DecodedChamber::Ptr> ChamberCache::trimLocked(size_t keepUnused)
{
    // A count of 1 is the cache's own reference. Counts rise only through acquire, under
    // the lock, so an entry seen unused here stays unused until the lock is released.
    std::vector<std::map<int, Entry>::iterator> unused;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.chamber->getReferenceCount() <= 1)
            unused.push_back(it);
    if (unused.size() <= keepUnused)
        return {};

    std::sort(unused.begin(), unused.end(),
              [](const auto& a, const auto& b) { return a->second.lastReleased > b->second.lastReleased; });
    std::vector<DecodedChamber::Ptr> dropped;
    // With keepUnused 2 and unused entries released at 3, 7 and 5, the sort gives 7, 5, 3, and
    // only the one released at 3 is erased.
    for (size_t i = keepUnused; i < unused.size(); ++i)
    {
        dropped.push_back(std::move(unused[i]->second.chamber));
        entries.erase(unused[i]);
    }
    return dropped;
}

bool ChamberCache::contains(int chamber) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return entries.count(chamber) != 0;
}

int ChamberCache::getHolderCount(int chamber) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(chamber);
    // Less the cache's own reference.
    return found == entries.end() ? 0 : found->second.chamber->getReferenceCount() - 1;
}

size_t ChamberCache::getChamberCount() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

size_t ChamberCache::getByteSize() const
{
    const std::lock_guard<std::mutex> guard(lock);
    size_t bytes = 0;
    for (const auto& [index, entry] : entries)
        bytes += entry.chamber->getByteSize();
    return bytes;
}
