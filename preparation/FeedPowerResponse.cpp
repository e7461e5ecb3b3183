#include "preparation/FeedPowerResponse.h"

#include "plugin/FeedFilters.h"
#include "resources/ir/Fft.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

std::function<double(double)> getFeedPowerResponse(double sampleRate)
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
    auto power = std::make_shared<std::vector<double>>(spectrum.size());
    for (size_t k = 0; k < spectrum.size(); ++k)
        (*power)[k] = std::norm(spectrum[k]);

    const double binsPerHz = static_cast<double>(fft.getSize()) / sampleRate;
    return [power, binsPerHz](double frequencyHz)
    {
        const double position =
            std::clamp(frequencyHz * binsPerHz, 0.0, static_cast<double>(power->size() - 1));
        const auto lower = std::min(static_cast<size_t>(position), power->size() - 2);
        const double fraction = position - static_cast<double>(lower);
        return (*power)[lower] + fraction * ((*power)[lower + 1] - (*power)[lower]);
    };
}
