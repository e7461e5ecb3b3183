#pragma once

namespace bench
{

// Whether juce::dsp::FFT in this process runs on FFTW: its real forward transform must equal, bit
// for bit, FFTW's own with the plan JUCE's FFTW engine makes (in place, FFTW_ESTIMATE, unaligned).
// JUCE's own transform rounds differently.
bool juceFftRunsOnFftw();

} // namespace bench
