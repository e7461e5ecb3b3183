/*
 * Builds the benchmark's inputs: a seeded true-stereo response, a seeded stereo signal, and the
 * host's block sequences. It also builds a reference, summed directly in long double, that outputs
 * are checked against. Equal seeds give equal data, so every contender sees the same workload.
 */
#include "Workload.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench
{

TrueStereoResponse makeDecayingResponse(double seconds, double sampleRate, unsigned seed)
{
    TrueStereoResponse response;
    response.sampleRate = sampleRate;
    const auto length = size_t(seconds * sampleRate);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.25);
    // The envelope exp(-i·ln(1000)/length) falls to 1/1000, that is 60 dB, at i = length.
    const double decayPerSample = std::log(1000.0) / double(length);
    // One generator feeds the four cells in turn, so each cell gets different noise.
    for (int in = 0; in < 2; ++in)
        for (int out = 0; out < 2; ++out)
        {
            auto& h = response.cell[in][out];
            h.resize(length);
            for (size_t i = 0; i < length; ++i)
                h[i] = noise(rng) * std::exp(-decayPerSample * double(i));
            h.back() = 0.001; // nothing to trim: every engine sees the full length
        }
    return response;
}

StereoStream makeStream(size_t length, unsigned seed)
{
    StereoStream s;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    for (int c = 0; c < 2; ++c)
    {
        s.inD[c].resize(length);
        s.inF[c].resize(length);
        for (size_t i = 0; i < length; ++i)
        {
            // Values that float holds exactly, so that both precisions convolve the same signal.
            const auto v = float(uniform(rng));
            s.inF[c][i] = v;
            s.inD[c][i] = double(v);
        }
        s.outD[c].assign(length, 0.0);
        s.outF[c].assign(length, 0.0f);
    }
    return s;
}

HostBlocks fixedHostBlocks(size_t block, size_t length)
{
    HostBlocks blocks{std::to_string(block), block, true, {}};
    // Only whole blocks are issued: 1000 samples in blocks of 64 give 15 calls, and the last 40
    // samples are never processed.
    for (size_t done = 0; done + block <= length; done += block)
        blocks.calls.push_back(block);
    return blocks;
}

HostBlocks jitteryHostBlocks(size_t maxBlock, size_t length, unsigned seed)
{
    HostBlocks blocks{"jitter 1.." + std::to_string(maxBlock), maxBlock, false, {}};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> size(1, maxBlock);
    for (size_t done = 0;;)
    {
        const size_t n = size(rng);
        // The first draw that would pass the end stops the sequence, so a tail shorter than
        // maxBlock may stay unprocessed.
        if (done + n > length)
            break;
        blocks.calls.push_back(n);
        done += n;
    }
    return blocks;
}

ExactReference::ExactReference(const TrueStereoResponse& response, const StereoStream& stream,
                               size_t positionCount)
{
    const size_t length = stream.inD[0].size();
    for (size_t i = 0; i < positionCount; ++i)
        positions.push_back(length - 1 - i * (length - 1) / positionCount);
    const size_t taps = response.length();
    for (size_t t : positions)
        for (int out = 0; out < 2; ++out)
        {
            long double sum = 0;
            for (int in = 0; in < 2; ++in)
            {
                const double* x = stream.inD[in].data();
                const double* h = response.cell[in][out].data();
                // Only taps whose input index t − j is not negative contribute, so early positions
                // sum fewer than taps terms.
                for (size_t j = 0; j <= std::min(t, taps - 1); ++j)
                    sum += static_cast<long double>(x[t - j]) * h[j];
            }
            // exact[out][i] belongs to positions[i]; peak spans both outputs.
            exact[out].push_back(double(sum));
            peak = std::max(peak, std::abs(double(sum)));
        }
}

double ExactReference::maxRelativeError(const StereoStream& stream, bool singlePrecision, size_t latency,
                                        size_t processed) const
{
    double worst = 0;
    const size_t length = std::min(processed, stream.inD[0].size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const size_t at = positions[i] + latency;
        // Positions whose delayed output lies beyond the processed samples are skipped, since
        // nothing was written there yet.
        if (at >= length)
            continue;
        for (int out = 0; out < 2; ++out)
        {
            const double y = singlePrecision ? double(stream.outF[out][at]) : stream.outD[out][at];
            const double error = std::abs(y - exact[out][i]);
            // A NaN output makes the error infinite, and max keeps it infinite for the rest of the
            // scan.
            worst = std::isnan(error) ? INFINITY : std::max(worst, error);
        }
    }
    return worst / peak;
}

} // namespace bench
