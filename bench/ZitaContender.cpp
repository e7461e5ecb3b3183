#include "Contender.h"
#include "QuantumAdapter.h"

#include <zita-convolver.h>

#include <algorithm>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

namespace bench
{
namespace
{
// zita-convolver 4 as one 2 x 2 matrix, its quantum and smallest partition the host block (as under
// JACK; 64 with a one-quantum buffer for the jittery host). Its
// longer partitions run on its own threads; process(true) waits for them, so that an unpaced run
// still computes every sample. Its OPT_FFTW_MEASURE option gave wrong output here (4.0.3: planning
// seems to overwrite data already loaded), so it keeps its default plans.
class ZitaContender : public Contender
{
public:
    ZitaContender(size_t hostBlock, bool fixedBlocks)
        : fixed(fixedBlocks),
          quantum(fixed ? uint32_t(std::clamp<size_t>(hostBlock, Convproc::MINPART, Convproc::MAXPART))
                        : uint32_t(Convproc::MINPART)),
          adapter(quantum)
    {
    }
    ~ZitaContender() override
    {
        processor.stop_process();
        while (!processor.check_stop())
            usleep(1000);
        processor.cleanup();
    }

    std::string name() const override { return "zita-convolver 4"; }
    std::string settings() const override
    {
        return std::string("float; quantum = minpart = " + std::to_string(quantum) +
                           ", maxpart 8192, default FFTW plans, process(sync), ") +
               (realtime ? "SCHED_FIFO threads" : "SCHED_OTHER threads (no real-time permission)") +
               (fixed ? "" : ", one-quantum buffer for the jittery host");
    }

    void init(const TrueStereoResponse& response, size_t /*maxBlock*/) override
    {
        const auto length = uint32_t(response.length());
        if (processor.configure(2, 2, length, quantum, quantum, Convproc::MAXPART, 0.0f) != 0)
            throw std::runtime_error("zita-convolver: configure failed");
        std::vector<float> data(length);
        for (uint32_t in = 0; in < 2; ++in)
            for (uint32_t out = 0; out < 2; ++out)
            {
                const auto& h = response.cell[in][out];
                for (size_t i = 0; i < h.size(); ++i)
                    data[i] = float(h[i]);
                processor.impdata_create(in, out, 1, data.data(), 0, int32_t(length));
            }
        // Under SCHED_OTHER its threads gave wrong output now and then, even with process(true);
        // with the real-time scheduling it is made for (as under JACK) every run was exact.
        realtime = processor.start_process(realtimePriority, SCHED_FIFO) == 0;
        if (!realtime && processor.start_process(0, SCHED_OTHER) != 0)
            throw std::runtime_error("zita-convolver: start_process failed");
    }

    void process(StereoStream& s, size_t offset, size_t n) override
    {
        const float* in[] = {s.inF[0].data() + offset, s.inF[1].data() + offset};
        float* out[] = {s.outF[0].data() + offset, s.outF[1].data() + offset};
        if (fixed)
            for (size_t done = 0; done < n; done += quantum)
            {
                const float* quantumIn[] = {in[0] + done, in[1] + done};
                float* quantumOut[] = {out[0] + done, out[1] + done};
                runQuantum(quantumIn, quantumOut);
            }
        else
            adapter.process(in, out, n, [this](const float* const* i, float* const* o) { runQuantum(i, o); });
    }

    size_t latency() const override { return fixed ? 0 : adapter.latency(); }
    bool singlePrecision() const override { return true; }

private:
    void runQuantum(const float* const* in, float* const* out)
    {
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(in[c], quantum, processor.inpdata(c));
        processor.process(true);
        for (uint32_t c = 0; c < 2; ++c)
            std::copy_n(processor.outdata(c), quantum, out[c]);
    }

    static constexpr int realtimePriority = 50;
    bool fixed;
    uint32_t quantum;
    bool realtime = false;
    Convproc processor;
    QuantumAdapter adapter;
};
} // namespace

std::unique_ptr<Contender> makeZitaContender(size_t hostBlock, bool fixedBlocks)
{
    return std::make_unique<ZitaContender>(hostBlock, fixedBlocks);
}

} // namespace bench
