#pragma once

namespace bench
{
// Our real FFT against FFTW's (double, FFTW_MEASURE, out of place) for 128 ... 65536 points,
// forward and inverse; prints a table and returns the worst time ratio.
double runFftComparison(int rounds);
} // namespace bench
