// Times four threaded convolvers over many partitionings of the same responses, fits the weights of
// the partition plan's cost model to those times, and shows how the planned partitioning compares
// with the fastest one measured. The weights in engine/PartitionPlan.cpp come from this program.
//
//   corvalune_partition_fit [--seconds 3,6,10,20] [--hosts 64,256,512,1024] [--rounds 2]

#include "LeastSquares.h"
#include "Measure.h"

#include "engine/Convolver.h"
#include "engine/PartitionPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Input length is audioSeconds × sampleRate = 192000 samples; dividing CPU time by audioSeconds
// gives seconds per second of audio.
constexpr double sampleRate = 48000.0;
constexpr double audioSeconds = 4.0;

// Splits a comma list, e.g. "3,6,10" into 3, 6, 10; after the last comma, find gives npos and
// substr takes the rest. Empty text gives an empty list.
std::vector<double> parseList(const std::string& text)
{
    std::vector<double> values;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t comma = text.find(',', start);
        values.push_back(std::stod(text.substr(start, comma - start)));
        start = comma == std::string::npos ? text.size() : comma + 1;
    }
    return values;
}

// One table row: response length in seconds and the host block size.
struct Cell
{
    double seconds;
    size_t host;
};

// cpuPerAudioSecond starts at 1e9 so the first time taken wins the minimum over rounds, and 1e9
// also marks a failed setup; planned marks the plan's own partitioning, which the fit leaves out.
struct Candidate
{
    std::vector<size_t> pieces;
    double cpuPerAudioSecond = 1e9;
    bool planned = false;
};

// The model's terms for one partitioning, per sample: head partitions, the same scaled by the head
// block, log2 of every transform length, piece partitions, wake-ups per sample.
std::vector<double> features(size_t length, size_t head, const std::vector<size_t>& pieces)
{
    // The head blocks cover the response up to twice the first piece, capped at its length; with
    // first piece 1024 and head 256, headEnd is 2048 and headPartitions is 8.
    const size_t headEnd = std::min(length, 2 * pieces.front());
    const double headPartitions = std::ceil(static_cast<double>(headEnd) / static_cast<double>(head));
    double transforms = std::log2(2.0 * static_cast<double>(head));
    double partitions = 0;
    // Stops at the first piece whose start, twice its size, lies at or past the end of the
    // response.
    for (size_t k = 0; k < pieces.size() && 2 * pieces[k] < length; ++k)
    {
        // A piece covers from twice its size to twice the next size, the last one to the end. With
        // pieces 1024, 8192 and length 144000: 2048..16384 gives 14 partitions, 16384..144000
        // gives ceil(127616/8192) = 16.
        const size_t end = k + 1 < pieces.size() ? std::min(length, 2 * pieces[k + 1]) : length;
        transforms += std::log2(2.0 * static_cast<double>(pieces[k]));
        partitions += std::ceil(static_cast<double>(end - 2 * pieces[k]) / static_cast<double>(pieces[k]));
    }
    // Wake-ups count only when the response reaches the pieces at all.
    const double wake = 2 * pieces.front() < length ? 1.0 / static_cast<double>(pieces.front()) : 0.0;
    // The order of these five terms is the order of w[0]..w[4] that main prints.
    return {headPartitions, headPartitions * static_cast<double>(head) / 1024.0, transforms, partitions,
            wake};
}

// Piece sizes growing by 4 or 8 from every first size to every largest one.
std::vector<Candidate> candidatesFor(size_t length, size_t head)
{
    std::vector<Candidate> candidates;
    // First sizes double from max(head, 256) to 32768, largest sizes from the first size to 65536.
    for (size_t first = std::max<size_t>(head, 256); first <= 32768; first *= 2)
        for (size_t last = first; last <= 65536; last *= 2)
            for (size_t growth : {size_t(4), size_t(8)})
            {
                // Skips a largest size that a full growth step cannot reach; a single size with
                // growth 8 would repeat the growth-4 one.
                if (last != first && last < growth * first)
                    continue;
                if (last == first && growth == 8)
                    continue;
                std::vector<size_t> pieces;
                // Sizes grow by the factor and are clamped at last: first 1024, last 8192, growth
                // 4 gives 1024 4096 8192.
                for (size_t size = first;; size = std::min(size * growth, last))
                {
                    pieces.push_back(size);
                    if (size == last)
                        break;
                }
                // Drops a multi-piece chain whose last piece would start past the response.
                if (pieces.size() > 1 && 2 * pieces.back() > length)
                    continue;
                candidates.push_back({pieces});
            }
    const size_t tail = fftfalter::tailBlockFor(std::max<size_t>(8192, 2 * head), length);
    // The planned partitioning is added last, so every cell has exactly one planned candidate.
    candidates.push_back({fftfalter::pieceBlocksFor(head, tail, length), 1e9, true});
    return candidates;
}

double timeCandidate(const Candidate& candidate, size_t head,
                     const std::vector<std::vector<double>>& responses, const std::vector<double>& input,
                     std::vector<double>& output)
{
    // One convolver per response, all timed together over the same input.
    std::unique_ptr<Falter> falters[4];
    for (size_t i = 0; i < 4; ++i)
    {
        falters[i] = std::make_unique<Falter>();
        if (!falters[i]->initWithPieceBlocks(head, candidate.pieces, responses[i].data(),
                                             responses[i].size()))
            return 1e9;
    }
    const double start = bench::cpuSeconds();
    // Feeds head-sized blocks; a remainder shorter than head is not processed. All four write to
    // the same output, which only takes the result.
    for (size_t at = 0; at + head <= input.size(); at += head)
        for (auto& falter : falters)
            falter->process(input.data() + at, output.data() + at, head);
    return (bench::cpuSeconds() - start) / audioSeconds;
}

std::string describe(const std::vector<size_t>& pieces)
{
    std::string text;
    for (size_t size : pieces)
        text += (text.empty() ? "" : " ") + std::to_string(size);
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<double> seconds{3, 6, 10, 20};
    std::vector<double> hosts{64, 256, 512, 1024};
    int rounds = 2;
    // Options come in pairs; a trailing lone argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--seconds")
            seconds = parseList(argv[i + 1]);
        else if (option == "--hosts")
            hosts = parseList(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::stoi(argv[i + 1]));
        else
        {
            std::fprintf(stderr, "usage: %s [--seconds 3,6,10,20] [--hosts 64,256,512,1024] [--rounds 2]\n",
                         argv[0]);
            return 2;
        }
    }

    // The fixed seed gives the same input and responses on every run.
    std::mt19937 random(1);
    std::normal_distribution<double> noise;
    std::vector<double> input(static_cast<size_t>(audioSeconds * sampleRate)), output(input.size());
    for (double& v : input)
        v = noise(random);

    std::vector<std::vector<double>> rows;
    std::vector<double> times;
    std::vector<std::pair<Cell, std::vector<Candidate>>> cells;
    for (double s : seconds)
    {
        const size_t length = static_cast<size_t>(s * sampleRate);
        std::vector<std::vector<double>> responses(4, std::vector<double>(length));
        for (auto& response : responses)
            for (size_t i = 0; i < length; ++i)
                response[i] =
                    noise(random) * std::exp(-6.9 * static_cast<double>(i) / static_cast<double>(length));
        for (double h : hosts)
        {
            const size_t head = static_cast<size_t>(h);
            std::vector<Candidate> candidates = candidatesFor(length, head);
            // Keeps each candidate's best time over the rounds, so one disturbed run does not
            // count.
            for (int round = 0; round < rounds; ++round)
                for (auto& candidate : candidates)
                    candidate.cpuPerAudioSecond =
                        std::min(candidate.cpuPerAudioSecond,
                                 timeCandidate(candidate, head, responses, input, output));
            // Failed and planned candidates stay out of the fit.
            for (const auto& candidate : candidates)
                if (!candidate.planned && candidate.cpuPerAudioSecond < 1e8)
                {
                    rows.push_back(features(length, head, candidate.pieces));
                    times.push_back(candidate.cpuPerAudioSecond);
                }
            cells.push_back({{s, head}, candidates});
            std::fprintf(stderr, "timed %g s with blocks of %zu: %zu partitionings\n", s, head,
                         candidates.size());
        }
    }

    const std::vector<double> w = bench::fitNonNegativeRelative(rows, times);
    // Weights are printed relative to the piece-partition weight w[3]; if that one was fixed at 0
    // they are printed unscaled.
    const double unit = w[3] > 0 ? w[3] : 1.0;
    std::printf("Fitted weights, in piece partitions per sample (%zu partitionings):\n", rows.size());
    std::printf("  head partition cost     %.3f + %.3f * H / 1024\n", w[0] / unit, w[1] / unit);
    std::printf("  transform pair per log2 %.3f\n", w[2] / unit);
    std::printf("  wake-up                 %.0f\n", w[4] / unit);

    // Root mean square of the same relative error the fit minimised.
    double squaredError = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        double predicted = 0;
        for (size_t f = 0; f < w.size(); ++f)
            predicted += w[f] * rows[i][f];
        squaredError += std::pow((predicted - times[i]) / times[i], 2);
    }
    std::printf("  relative error of the fit: %.3f rms\n\n",
                std::sqrt(squaredError / static_cast<double>(rows.size())));

    std::printf("| response s | host block | planned pieces | CPU s/s | fastest measured | CPU s/s | planned "
                "/ fastest |\n");
    std::printf("|---:|---:|---|---:|---|---:|---:|\n");
    // Planned against the fastest measured for each cell; a ratio of 1.00 means the plan picked
    // the fastest.
    for (const auto& [cell, candidates] : cells)
    {
        const auto planned =
            std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.planned; });
        const auto fastest = std::min_element(candidates.begin(), candidates.end(),
                                              [](const Candidate& a, const Candidate& b)
                                              { return a.cpuPerAudioSecond < b.cpuPerAudioSecond; });
        std::printf("| %g | %zu | %s | %.4f | %s | %.4f | %.2f |\n", cell.seconds, cell.host,
                    describe(planned->pieces).c_str(), planned->cpuPerAudioSecond,
                    describe(fastest->pieces).c_str(), fastest->cpuPerAudioSecond,
                    planned->cpuPerAudioSecond / fastest->cpuPerAudioSecond);
    }
    return 0;
}
