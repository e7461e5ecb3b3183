// corvalune_engine_bench_juce_fftw: juce::dsp::Convolution on FFTW single precision, one workload,
// driven by corvalune_engine_bench over stdin and stdout (see ChildSession.h). JUCE picks its FFT
// engine when its DSP module is built, so this executable carries its own copy of JUCE built with
// FFTW, and refuses to run if JUCE's transform turns out not to be FFTW's.

#include "ContenderRun.h"
#include "JuceFftEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace bench;
    double seconds = 3.0;
    std::string host = "64";
    int head = 0, runs = 1;
    bool paced = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--seconds")
            seconds = std::atof(value), ++i;
        else if (arg == "--host")
            host = value, ++i;
        else if (arg == "--head")
            head = std::atoi(value), ++i;
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(value)), ++i;
        else if (arg == "--paced")
            paced = true;
        else
        {
            std::fprintf(stderr, "usage: %s --seconds S --host N|jitter --head N --runs N [--paced]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!juceFftRunsOnFftw())
    {
        std::fprintf(stderr, "%s: juce::dsp::FFT does not run on FFTW here\n", argv[0]);
        return 1;
    }
    auto workload = makeWorkload(seconds);
    const auto blocks = makeHostBlocks(host, workload.stream.inF[0].size());
    LocalSession session([&] { return makeJuceContender(head, "FFTW"); }, false, blocks, workload, runs,
                         paced);
    std::cout << "ready" << std::endl;
    for (std::string command; std::getline(std::cin, command);)
    {
        if (command == "run")
        {
            session.runOnce();
            std::cout << "ran" << std::endl;
        }
        else if (command == "finish")
        {
            std::cout << resultLine(session.finish()) << std::endl;
            return 0;
        }
    }
    return 1;
}
