/*
 * Builds a baseline true-stereo convolver on FFTW's single-precision real transforms. The
 * constructor cuts each of the four responses into partitions of B samples and stores each
 * partition's 2B-point spectrum. Each processBlock() transforms the last 2B input samples of each
 * channel into a ring of spectra. For each output, it then sums every filter partition times the
 * input spectrum from that many blocks ago and transforms the sum back. FftwContender calls
 * processBlock directly for fixed host blocks, or through a QuantumAdapter of 64 samples for the
 * jittery host, which adds 64 samples of latency.
 */
#include "Contender.h"
#include "QuantumAdapter.h"

#include <fftw3.h>

#include <algorithm>

namespace bench
{
namespace
{
// The textbook uniformly partitioned overlap-save convolver in single precision on FFTW3: one
// partition length B (the host block, or 64 behind a buffer for the jittery host), a frequency-
// domain delay line per input, every partition multiplied every block.
class UniformPartitioned
{
public:
    UniformPartitioned(const TrueStereoResponse& response, size_t blockLength) : block(blockLength)
    {
        bins = block + 1;
        // Rounded up, for example 144000 samples in partitions of 64 gives 2250 partitions, with
        // the last one zero-padded.
        partitions = (response.length() + block - 1) / block;
        time = fftwf_alloc_real(2 * block);
        spectrum = fftwf_alloc_complex(bins);
        forward = fftwf_plan_dft_r2c_1d(int(2 * block), time, spectrum, FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(int(2 * block), spectrum, time, FFTW_MEASURE);
        for (int in = 0; in < 2; ++in)
        {
            window[in].assign(2 * block, 0.0f);
            // Each spectrum is stored as interleaved real and imaginary floats, 2 * bins of them
            // per partition.
            delayLine[in].assign(2 * bins * partitions, 0.0f);
            for (int out = 0; out < 2; ++out)
            {
                auto& h = filter[in][out];
                h.assign(2 * bins * partitions, 0.0f);
                const auto& ir = response.cell[in][out];
                for (size_t p = 0; p < partitions; ++p)
                {
                    // Each partition fills the first half of the 2B-point frame and the second
                    // half stays zero, so the circular convolution leaves the frame's second half
                    // free of wrap-around.
                    std::fill_n(time, 2 * block, 0.0f);
                    for (size_t i = 0; i < block && p * block + i < ir.size(); ++i)
                        time[i] = float(ir[p * block + i]);
                    fftwf_execute(forward);
                    std::copy_n(reinterpret_cast<float*>(spectrum), 2 * bins, h.data() + 2 * bins * p);
                }
            }
        }
        accumulator.assign(2 * bins, 0.0f);
    }

    ~UniformPartitioned()
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(time);
        fftwf_free(spectrum);
    }

    // Exactly `block` samples per channel.
    void processBlock(const float* const* input, float* const* output)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& w = window[c];
            // The window slides by one block, keeping the previous block in the first half and the
            // new block in the second half.
            std::copy(w.begin() + long(block), w.end(), w.begin());
            std::copy_n(input[c], block, w.begin() + long(block));
            std::copy(w.begin(), w.end(), time);
            fftwf_execute(forward);
            std::copy_n(reinterpret_cast<const float*>(spectrum), 2 * bins,
                        delayLine[c].data() + 2 * bins * newest);
        }
        // FFTW's transforms are unscaled, so a forward and inverse round trip multiplies by 2 *
        // block; this undoes it.
        const float scale = 1.0f / float(2 * block);
        for (int out = 0; out < 2; ++out)
        {
            std::fill(accumulator.begin(), accumulator.end(), 0.0f);
            for (int in = 0; in < 2; ++in)
                for (size_t p = 0; p < partitions; ++p)
                {
                    // Partition p meets the input spectrum from p blocks ago. Adding partitions
                    // first keeps the unsigned subtraction from wrapping, for example newest 1, p
                    // 3, 4 partitions: (1 + 4 - 3) % 4 = 2.
                    const size_t slot = (newest + partitions - p) % partitions;
                    multiplyAccumulate(filter[in][out].data() + 2 * bins * p,
                                       delayLine[in].data() + 2 * bins * slot);
                }
            // This is the time-domain convolution of the last two blocks of input with the whole
            // response.
            std::copy_n(accumulator.data(), 2 * bins, reinterpret_cast<float*>(spectrum));
            fftwf_execute(inverse);
            // Only the second half is kept, because the first half holds the circular wrap-around
            // that overlap-save discards.
            for (size_t i = 0; i < block; ++i)
                output[out][i] = time[block + i] * scale;
        }
        // Advances after both outputs are made, so the slot written this block becomes the one for
        // p = 1 in the next block.
        newest = (newest + 1) % partitions;
    }

private:
    void multiplyAccumulate(const float* a, const float* b)
    {
        float* acc = accumulator.data();
        for (size_t k = 0; k < bins; ++k)
        {
            // Complex multiply-add on interleaved pairs: (ar + i ai)(br + i bi) = (ar br - ai bi)
            // + i (ar bi + ai br).
            acc[2 * k] += a[2 * k] * b[2 * k] - a[2 * k + 1] * b[2 * k + 1];
            acc[2 * k + 1] += a[2 * k] * b[2 * k + 1] + a[2 * k + 1] * b[2 * k];
        }
    }

    size_t block, bins = 0, partitions = 0, newest = 0;
    float* time = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;
    std::vector<float> window[2], delayLine[2], filter[2][2], accumulator;
};

class FftwContender : public Contender
{
public:
    explicit FftwContender(bool fixedBlocks) : fixed(fixedBlocks) {}

    std::string name() const override { return "FFTW3 uniform reference"; }
    std::string settings() const override
    {
        return fixed ? "float; partition = host block, FFTW_MEASURE"
                     : "float; partition 64 behind a one-block buffer, FFTW_MEASURE";
    }

    void init(const TrueStereoResponse& response, size_t maxBlock) override
    {
        // With fixed host blocks the partition is the host block, so each call is one
        // processBlock; otherwise 64-sample partitions sit behind the adapter.
        block = fixed ? maxBlock : 64;
        engine = std::make_unique<UniformPartitioned>(response, block);
        adapter = std::make_unique<QuantumAdapter>(block);
    }

    void process(StereoStream& s, size_t offset, size_t n) override
    {
        const float* in[] = {s.inF[0].data() + offset, s.inF[1].data() + offset};
        float* out[] = {s.outF[0].data() + offset, s.outF[1].data() + offset};
        if (fixed)
            engine->processBlock(in, out); // n == block
        else
            adapter->process(in, out, n,
                             [this](const float* const* i, float* const* o) { engine->processBlock(i, o); });
    }

    // The adapter delays the output by one 64-sample block; direct fixed blocks add no delay.
    size_t latency() const override { return fixed ? 0 : block; }
    bool singlePrecision() const override { return true; }

private:
    bool fixed;
    size_t block = 0;
    std::unique_ptr<UniformPartitioned> engine;
    std::unique_ptr<QuantumAdapter> adapter;
};
} // namespace

std::unique_ptr<Contender> makeFftwContender(bool fixedBlocks)
{
    return std::make_unique<FftwContender>(fixedBlocks);
}

} // namespace bench
