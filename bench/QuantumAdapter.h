#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench
{

// Lets an engine that only takes blocks of exactly `quantum` samples serve host calls of any
// length, at the price of one quantum of latency.
class QuantumAdapter
{
public:
    explicit QuantumAdapter(size_t quantumLength) : quantum(quantumLength)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(quantum, 0.0f);
            out[c].assign(quantum, 0.0f);
        }
    }

    template <typename ProcessQuantum>
    void process(const float* const* input, float* const* output, size_t n, ProcessQuantum&& processQuantum)
    {
        for (size_t done = 0; done < n;)
        {
            const size_t k = std::min(quantum - fill, n - done);
            for (int c = 0; c < 2; ++c)
            {
                std::copy_n(input[c] + done, k, in[c].data() + fill);
                std::copy_n(out[c].data() + fill, k, output[c] + done);
            }
            fill += k;
            done += k;
            if (fill == quantum)
            {
                const float* quantumIn[] = {in[0].data(), in[1].data()};
                float* quantumOut[] = {out[0].data(), out[1].data()};
                processQuantum(quantumIn, quantumOut);
                fill = 0;
            }
        }
    }

    size_t latency() const { return quantum; }

private:
    size_t quantum;
    size_t fill = 0;
    std::vector<float> in[2], out[2];
};

} // namespace bench
