/*
 * Converts one mono impulse response held in a double buffer to another rate, either with the
 * framework's interpolating resampler or with soxr set up for a linear-phase, flat-pass-band
 * conversion. convertSampleRate checks the buffer and both rates, then picks a path. Both paths
 * size the result with getConvertedLength, fill it in chunks of blockSize samples, and ask
 * shouldStop before each chunk, so a caller can abandon the work and get null back. Only the quick
 * path passes equal rates straight through.
 */
#include "preparation/SampleRateConversion.h"

#include "preparation/DataBufferSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Bounds both the samples handled per call and the work done between two stop checks; the quick
// path also sizes its float scratch block to it.
constexpr size_t blockSize = 8192;

// soxr refuses more than 33 bits; 33 bits of precision design a stop band of about 198.7 dB.
constexpr double highQualityPrecisionBits = 33.0;
// The pass band ends at 98 % of the lower Nyquist frequency and the stop band starts at it:
// a 2 % transition band.
constexpr double highQualityPassbandEnd = 0.98;
constexpr double highQualityStopbandBegin = 1.0;

bool isUsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// An empty std::function counts as never stopping, so callers may pass none.
bool stopRequested(const std::function<bool()>& shouldStop)
{
    return shouldStop && shouldStop();
}

DataBuffer<double>::Ptr convertQuickly(const DataBuffer<double>::Ptr& buffer, double sourceRate,
                                       double targetRate, const std::function<bool()>& shouldStop)
{
    const size_t newLength = getConvertedLength(buffer->samples.size(), sourceRate, targetRate);
    DataBuffer<double>::Ptr result = new DataBuffer<double>(newLength);

    DataBufferSource<double> source(buffer);
    // The resampler does not own the stack-held source, and it runs on one channel.
    juce::ResamplingAudioSource resampler(&source, false, 1);
    // The ratio is the number of source samples consumed per output sample: 48000 to 96000 Hz
    // gives 0.5, so each input sample yields two outputs.
    resampler.setResamplingRatio(sourceRate / targetRate);
    resampler.prepareToPlay(static_cast<int>(blockSize), targetRate);

    juce::AudioBuffer<float> block(1, static_cast<int>(blockSize));
    for (size_t index = 0; index < newLength;)
    {
        if (stopRequested(shouldStop))
            return nullptr;

        // The last chunk is shorter: 20000 output samples are made as 8192, 8192 and 3616.
        const size_t count = std::min(newLength - index, blockSize);
        resampler.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, static_cast<int>(count)));
        // The samples pass through a float block, so this path keeps only single precision.
        std::copy_n(block.getReadPointer(0), count, result->samples.begin() + static_cast<ptrdiff_t>(index));
        index += count;
    }

    resampler.releaseResources();
    return result;
}

struct SoxrDeleter
{
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using SoxrResampler = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

SoxrResampler createHighQualityResampler(double sourceRate, double targetRate)
{
    // Interleaved doubles in and out with a single channel, and a runtime spec of one thread.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    // No roll-off keeps the pass band flat right up to its end instead of drooping by up to
    // 0.01 dB; the accurate clock keeps irrational ratios (any stretch) from drifting in time.
    soxr_quality_spec_t quality =
        soxr_quality_spec(SOXR_32_BITQ | SOXR_LINEAR_PHASE, SOXR_ROLLOFF_NONE | SOXR_HI_PREC_CLOCK);
    quality.precision = highQualityPrecisionBits;
    quality.passband_end = highQualityPassbandEnd;
    quality.stopband_begin = highQualityStopbandBegin;
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);

    soxr_error_t error = nullptr;
    soxr_t resampler = soxr_create(sourceRate, targetRate, 1, &error, &io, &quality, &runtime);
    // Any creation error yields null, which convertWithHighQuality turns into a null result.
    if (error != nullptr)
    {
        soxr_delete(resampler);
        return nullptr;
    }
    return SoxrResampler(resampler);
}

// soxr aligns its first output sample with the first input sample, so feeding zeros after the
// input until the result is full yields the aligned response with its complete decay.
DataBuffer<double>::Ptr convertWithHighQuality(const DataBuffer<double>::Ptr& buffer, double sourceRate,
                                               double targetRate, const std::function<bool()>& shouldStop)
{
    const auto resampler = createHighQualityResampler(sourceRate, targetRate);
    if (resampler == nullptr)
        return nullptr;

    const std::vector<double>& input = buffer->samples;
    const size_t newLength = getConvertedLength(input.size(), sourceRate, targetRate);
    DataBuffer<double>::Ptr result = new DataBuffer<double>(newLength);
    std::vector<double>& output = result->samples;
    const std::vector<double> zeros(blockSize, 0.0);

    size_t consumed = 0;
    size_t written = 0;
    // The loop ends when the output is full, not when the input is used up: the filter's delay
    // holds back the tail until zeros follow the input. Early calls may produce nothing while the
    // filter fills.
    while (written < newLength)
    {
        if (stopRequested(shouldStop))
            return nullptr;

        const bool inputLeft = consumed < input.size();
        const double* feed = inputLeft ? input.data() + consumed : zeros.data();
        const size_t feedLength = inputLeft ? std::min(input.size() - consumed, blockSize) : blockSize;

        size_t used = 0;
        size_t produced = 0;
        // Limiting the output to newLength - written keeps soxr from writing past the result;
        // whatever it still holds is discarded with the resampler.
        if (soxr_process(resampler.get(), feed, feedLength, &used, output.data() + written,
                         newLength - written, &produced) != nullptr)
            return nullptr;

        // The zero block is reused as often as needed, so consumed stops at the input size.
        if (inputLeft)
            consumed += used;
        written += produced;
    }
    return result;
}
} // namespace

// Worked example: 1000 samples from 44100 to 48000 Hz give 1000 / 0.91875 = 1088.4, rounded up to
// 1089.
size_t getConvertedLength(size_t length, double sourceRate, double targetRate)
{
    return static_cast<size_t>(std::ceil(static_cast<double>(length) / (sourceRate / targetRate)));
}

DataBuffer<double>::Ptr convertSampleRate(const DataBuffer<double>::Ptr& buffer, double sourceRate,
                                          double targetRate, bool quick,
                                          const std::function<bool()>& shouldStop)
{
    if (buffer == nullptr || !isUsableRate(sourceRate) || !isUsableRate(targetRate))
        return nullptr;

    if (quick)
    {
        // The result here is the caller's own buffer, shared rather than copied; the high-quality
        // path converts even at equal rates.
        if (std::abs(targetRate - sourceRate) < 1e-7)
            return buffer;
        return convertQuickly(buffer, sourceRate, targetRate, shouldStop);
    }
    return convertWithHighQuality(buffer, sourceRate, targetRate, shouldStop);
}
