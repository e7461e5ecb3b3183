#include "preparation/FeedPowerResponse.h"

#include "plugin/FeedFilters.h"
#include "resources/ir/Fft.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using PowerTable = std::vector<double>;

// Measuring takes a few tens of milliseconds, and every preparation of a stretched chamber
// needs the table for the host's rate: most of a quick pass during a stretch drag. The tables of
// the last few rates asked for are kept for the whole process (half a megabyte each).
constexpr size_t keptRates = 4;

struct KeptTable
{
    double sampleRate = 0.0;
    double binsPerHz = 0.0;
    std::shared_ptr<const PowerTable> power;
};

KeptTable measure(double sampleRate)
{
    constexpr int defaultPreset = 0;
    FeedFilters filters;
    filters.update(sampleRate, defaultPreset);

    // 2^17 samples hold the filters' whole ringing at any rate up to 192 kHz.
    const corvalune::ir::RealFft fft(size_t{1} << 17);
    std::vector<double> impulse(fft.getSize(), 0.0);
    impulse[0] = 1.0;
    filters.process(0, impulse.data(), static_cast<int>(impulse.size()));

    std::vector<corvalune::ir::RealFft::Complex> spectrum;
    fft.forward(impulse, spectrum);
    auto power = std::make_shared<PowerTable>(spectrum.size());
    for (size_t k = 0; k < spectrum.size(); ++k)
        (*power)[k] = std::norm(spectrum[k]);
    return {sampleRate, static_cast<double>(fft.getSize()) / sampleRate, std::move(power)};
}

// The table for a rate, measured at most once while it stays among the last few asked for.
KeptTable tableFor(double sampleRate)
{
    static std::mutex lock;
    static std::vector<KeptTable> kept; // the most recently asked for last
    const auto isForRate = [sampleRate](const KeptTable& t) { return t.sampleRate == sampleRate; };
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = std::find_if(kept.begin(), kept.end(), isForRate);
        if (found != kept.end())
        {
            std::rotate(found, found + 1, kept.end());
            return kept.back();
        }
    }
    // Measured outside the lock, so that one preparation does not hold up another on a different
    // rate; two measuring the same rate at once get equal tables.
    KeptTable table = measure(sampleRate);

    const std::lock_guard<std::mutex> guard(lock);
    if (std::none_of(kept.begin(), kept.end(), isForRate))
    {
        if (kept.size() >= keptRates)
            kept.erase(kept.begin());
        kept.push_back(table);
    }
    return table;
}
} // namespace

std::function<double(double)> getFeedPowerResponse(double sampleRate)
{
    const KeptTable table = tableFor(sampleRate);
    return [power = table.power, binsPerHz = table.binsPerHz](double frequencyHz)
    {
        const double position =
            std::clamp(frequencyHz * binsPerHz, 0.0, static_cast<double>(power->size() - 1));
        const auto lower = std::min(static_cast<size_t>(position), power->size() - 2);
        const double fraction = position - static_cast<double>(lower);
        return (*power)[lower] + fraction * ((*power)[lower + 1] - (*power)[lower]);
    };
}
