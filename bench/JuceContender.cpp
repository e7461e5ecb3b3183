/*
 * Wraps four single-channel JUCE convolvers, one per input-output cell of a true-stereo response,
 * behind the Contender interface. init must run before process: it converts each cell to a float
 * buffer, loads it into its convolver and prepares that convolver for blocks of up to maxBlock
 * samples. process then builds each output channel from two convolutions, one per input channel.
 */
#include "Contender.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace bench
{
namespace
{
// Four mono juce::dsp::Convolution objects in zero-latency non-uniform mode, without trimming or
// normalisation.
class JuceContender : public Contender
{
public:
    JuceContender(int head, std::string fftEngine) : headSize(head), fft(std::move(fftEngine)) {}

    std::string name() const override { return "juce::dsp::Convolution, " + fft; }
    std::string settings() const override
    {
        return "float; NonUniform head " + std::to_string(headSize) + ", Trim::no, Normalise::no";
    }

    void init(const TrueStereoResponse& response, size_t maxBlock) override
    {
        const juce::dsp::ProcessSpec spec{response.sampleRate, juce::uint32(maxBlock), 1};
        for (int in = 0; in < 2; ++in)
            for (int out = 0; out < 2; ++out)
            {
                auto& convolution = cells[in][out];
                convolution = std::make_unique<juce::dsp::Convolution>(
                    juce::dsp::Convolution::NonUniform{headSize}, queue);
                const auto& h = response.cell[in][out];
                // The response arrives in double precision and is narrowed sample by sample, so
                // the engine convolves in float.
                juce::AudioBuffer<float> buffer(1, int(h.size()));
                for (size_t i = 0; i < h.size(); ++i)
                    buffer.setSample(0, int(i), float(h[i]));
                convolution->loadImpulseResponse(
                    std::move(buffer), response.sampleRate, juce::dsp::Convolution::Stereo::no,
                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
                // prepare() makes the response just loaded active for the first block.
                convolution->prepare(spec);
            }
        scratch.assign(maxBlock, 0.0f);
    }

    // Output out is cells[0][out] applied to input 0 plus cells[1][out] applied to input 1; n must
    // not exceed the maxBlock given to init, since scratch holds only that many samples.
    void process(StereoStream& s, size_t offset, size_t n) override
    {
        for (int out = 0; out < 2; ++out)
        {
            float* y = s.outF[out].data() + offset;
            run(*cells[0][out], s.inF[0].data() + offset, y, n);
            run(*cells[1][out], s.inF[1].data() + offset, scratch.data(), n);
            juce::FloatVectorOperations::add(y, scratch.data(), int(n));
        }
    }

    // All four convolvers are built with the same settings, so the first one's latency stands for
    // the matrix.
    size_t latency() const override { return size_t(cells[0][0]->getLatency()); }
    bool singlePrecision() const override { return true; }

private:
    static void run(juce::dsp::Convolution& c, const float* in, float* out, size_t n)
    {
        const float* inputs[] = {in};
        float* outputs[] = {out};
        juce::dsp::AudioBlock<const float> input(inputs, 1, n);
        juce::dsp::AudioBlock<float> output(outputs, 1, n);
        c.process(juce::dsp::ProcessContextNonReplacing<float>(input, output));
    }

    int headSize;
    std::string fft;
    juce::dsp::ConvolutionMessageQueue queue;
    std::unique_ptr<juce::dsp::Convolution> cells[2][2];
    std::vector<float> scratch;
};
} // namespace

std::unique_ptr<Contender> makeJuceContender(int headSize, const std::string& fft)
{
    return std::make_unique<JuceContender>(headSize, fft);
}

int juceHeadFor(size_t responseLength, size_t maxBlock)
{
    // Takes the power of two nearest, in log terms, to the geometric mean of response length and
    // block: 144000 samples and a block of 64 give sqrt(9216000) ≈ 3036 and log2 ≈ 11.57, which
    // rounds to 12, so 4096.
    const double ideal = std::sqrt(double(responseLength) * double(maxBlock));
    return 1 << int(std::lround(std::log2(ideal)));
}

} // namespace bench
