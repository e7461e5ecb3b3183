#include "Contender.h"

#include "engine/Convolver.h"

#include <algorithm>

namespace bench
{
namespace
{
// Four Falters as the processor runs them: H = the host's largest block rounded up to a power of
// two, T = max(8192, 2H), longer for long responses (tailBlockFor); the two of one input with one
// plan, for the longer of their responses, keeping one copy of the input's spectra.
class CorvaluneContender : public Contender
{
public:
    std::string name() const override { return "Corvalune (4 Falters)"; }
    std::string settings() const override
    {
        return "double precision; H = max block rounded to a power of two, T = max(8192, 2H, L/32) as a "
               "power of two; one copy of each input's spectra";
    }

    void init(const TrueStereoResponse& response, size_t maxBlock) override
    {
        const size_t head = fftfalter::nextPowerOfTwo(maxBlock);
        const size_t tail = std::max<size_t>(8192, 2 * head);
        for (int in = 0; in < 2; ++in)
        {
            size_t planLength = 0, longest = 0;
            for (const auto& h : response.cell[in])
            {
                planLength = std::max(planLength, fftfalter::trimmedLength(h.data(), h.size()));
                longest = std::max(longest, h.size());
            }
            const auto plan =
                fftfalter::piecePlanFor(head, fftfalter::tailBlockFor(tail, longest), planLength);
            for (int out = 0; out < 2; ++out)
            {
                auto& falter = falters[in][out];
                falter = std::make_unique<Falter>();
                const auto& h = response.cell[in][out];
                falter->initWithPieceBlocks(plan.headBlock, plan.pieceBlocks, h.data(), h.size());
            }
            // process() feeds the two the same block one after the other.
            falters[in][0]->shareInputSpectraWith(*falters[in][1], head);
        }
        scratch.assign(maxBlock, 0.0);
    }

    void process(StereoStream& s, size_t offset, size_t n) override
    {
        const double* inL = s.inD[0].data() + offset;
        const double* inR = s.inD[1].data() + offset;
        for (int out = 0; out < 2; ++out)
        {
            double* y = s.outD[out].data() + offset;
            falters[0][out]->process(inL, y, n);
            falters[1][out]->process(inR, scratch.data(), n);
            fftfalter::Sum(y, y, scratch.data(), n);
        }
    }

    size_t latency() const override { return 0; }
    bool singlePrecision() const override { return false; }

private:
    std::unique_ptr<Falter> falters[2][2];
    std::vector<double> scratch;
};
} // namespace

std::unique_ptr<Contender> makeCorvaluneContender()
{
    return std::make_unique<CorvaluneContender>();
}

} // namespace bench
