#pragma once

// One convolution engine under test, run as the true-stereo matrix: wet left = in L * h(L->L) +
// in R * h(R->L), wet right = in L * h(L->R) + in R * h(R->R).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

// The four responses, indexed [input][output].
struct TrueStereoResponse
{
    std::vector<double> cell[2][2];
    double sampleRate = 48000.0;
    size_t length() const { return cell[0][0].size(); }
};

// The stream in both precisions, so that no contender pays for converting it.
struct StereoStream
{
    std::vector<double> inD[2], outD[2];
    std::vector<float> inF[2], outF[2];
};

class Contender
{
public:
    virtual ~Contender() = default;
    virtual std::string name() const = 0;
    // Everything a host would do before the first block: the part that the init time measures.
    virtual void init(const TrueStereoResponse& response, size_t maxBlock) = 0;
    virtual void process(StereoStream& stream, size_t offset, size_t n) = 0;
    virtual size_t latency() const = 0;
    virtual bool singlePrecision() const = 0;
    // How the peer was set up, for the table's notes.
    virtual std::string settings() const = 0;
};

std::unique_ptr<Contender> makeCorvaluneContender();
// `fft` names the FFT engine JUCE runs on in this process.
std::unique_ptr<Contender> makeJuceContender(int headSize, const std::string& fft);
// The head a user would pick: about sqrt(response length x host block), as a power of two.
int juceHeadFor(size_t responseLength, size_t maxBlock);
// Fixed host blocks run with zero latency, zita-convolver's smallest partition = the host block;
// the jittery host goes through a one-quantum buffer.
std::unique_ptr<Contender> makeZitaContender(size_t hostBlock, bool fixedBlocks);
std::unique_ptr<Contender> makeFftwContender(bool fixedBlocks);

} // namespace bench
