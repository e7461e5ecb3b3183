/*
 * Tells which FFT engine JUCE's transform uses by running one real forward transform through JUCE
 * and through FFTW on the same input and comparing the raw results.
 */
#include "JuceFftEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace bench
{

bool juceFftRunsOnFftw()
{
    constexpr int order = 10;
    constexpr int n = 1 << order;
    // Twice n floats, the upper half zero, give JUCE's in-place transform room for its output.
    std::vector<float> viaJuce(2 * n, 0.0f);
    for (int i = 0; i < n; ++i)
        viaJuce[size_t(i)] = float(std::sin(0.37 * i) + 0.25 * std::cos(1.9 * i * i));
    std::vector<float> viaFftw = viaJuce;

    juce::dsp::FFT(order).performRealOnlyForwardTransform(viaJuce.data(), true);

    auto* spectrum = reinterpret_cast<fftwf_complex*>(viaFftw.data());
    const fftwf_plan plan =
        fftwf_plan_dft_r2c_1d(n, viaFftw.data(), spectrum, FFTW_ESTIMATE | FFTW_UNALIGNED);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    // The first n + 2 floats hold the n/2 + 1 complex bins that both layouts share.
    return std::memcmp(viaJuce.data(), viaFftw.data(), sizeof(float) * (n + 2)) == 0;
}

} // namespace bench
