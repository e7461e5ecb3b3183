/*
 * Times an offline bounce of noise through one processor while one parameter moves on every block,
 * and counts the preparations that movement triggers. The processor is prepared and settled before
 * the clock starts, so setup is not timed. The preparation count is the difference from a snapshot
 * taken just before the loop, summed over both kinds of request.
 */
#include "OfflineBounceBench.h"

#include "BenchHost.h"

#include <cmath>
#include <cstring>

namespace pluginbench
{

BounceResult measureOfflineBounce(const BounceCase& c)
{
    BenchProcessor bench;
    auto& processor = bench.get();
    bench.set("chamber", static_cast<float>(c.chamber));
    bench.set("stretch", 1.0f);
    bench.prepare(c.rate, c.blockSize);
    processor.setNonRealtime(true);
    bench.settle();

    juce::AudioBuffer<double> block(2, c.blockSize);
    juce::MidiBuffer midi;
    juce::Random random(3);
    // Rounds up so the whole requested duration is covered: 10 s at 48 kHz in blocks of 512 is
    // 937.5 blocks, so 938.
    const int blocks = static_cast<int>(std::ceil(c.audioSeconds * c.rate / c.blockSize));
    const int before =
        processor.getPreparationRequestCount(false) + processor.getPreparationRequestCount(true);

    const double start = wallSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        // A slow sweep, a new value on every block.
        const float phase = static_cast<float>(b % 200) / 200.0f;
        // With "chamber" automated, the index changes only every 20 blocks and cycles 0 to 9. Any
        // name other than "chamber" or "predelay" moves stretch from 0.5 up to just under 2.
        if (std::strcmp(c.automated, "chamber") == 0)
            bench.set("chamber", static_cast<float>(b / 20 % 10));
        else if (std::strcmp(c.automated, "predelay") == 0)
            bench.set("predelay", phase);
        else
            bench.set("stretch", 0.5f + 1.5f * phase);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                block.setSample(ch, i, 0.2 * (random.nextDouble() - 0.5));
        processor.processBlock(block, midi);
    }
    BounceResult r;
    r.wallSeconds = wallSeconds() - start;
    // Audio seconds bounced per wall second: 938 blocks of 512 at 48 kHz is about 10.005 s of
    // audio, so a 5 s bounce gives about 2. A zero wall time gives 0 rather than dividing by zero.
    r.speed = r.wallSeconds > 0.0 ? blocks * c.blockSize / c.rate / r.wallSeconds : 0.0;
    r.preparations =
        processor.getPreparationRequestCount(false) + processor.getPreparationRequestCount(true) - before;
    return r;
}

} // namespace pluginbench
