#include "FFTBench.h"

#include "Measure.h"

#include "engine/AudioFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench
{
namespace
{
// Seconds per call: the best of `rounds` batches, each long enough to dwarf the clock.
template <typename Transform> double secondsPerCall(Transform&& transform, int rounds)
{
    double best = INFINITY;
    for (int r = 0; r < rounds; ++r)
    {
        size_t calls = 0;
        const double start = wallSeconds();
        double elapsed = 0;
        do
        {
            for (int i = 0; i < 32; ++i)
                transform();
            calls += 32;
            elapsed = wallSeconds() - start;
        } while (elapsed < 0.01);
        best = std::min(best, elapsed / double(calls));
    }
    return best;
}
} // namespace

double runFftComparison(int rounds)
{
    std::printf("| n | ours forward (us) | FFTW forward (us) | ratio | ours inverse (us) | FFTW inverse (us) "
                "| ratio |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    double worst = 0;
    for (size_t n = 128; n <= 32768; n *= 2)
    {
        audiofft::OouraFFT<double> ours;
        ours.init(n);
        std::vector<double> x(n), re(n / 2 + 1), im(n / 2 + 1), y(n);
        double* fx = fftw_alloc_real(n);
        double* fy = fftw_alloc_real(n);
        fftw_complex* fc = fftw_alloc_complex(n / 2 + 1);
        const fftw_plan forward = fftw_plan_dft_r2c_1d(int(n), fx, fc, FFTW_MEASURE);
        const fftw_plan inverse = fftw_plan_dft_c2r_1d(int(n), fc, fy, FFTW_MEASURE | FFTW_DESTROY_INPUT);
        for (size_t i = 0; i < n; ++i)
            fx[i] = x[i] = std::sin(0.37 * double(i)) + 0.1 * double(i % 7);
        ours.fft(x.data(), re.data(), im.data());
        fftw_execute(forward);

        const double oursForward = secondsPerCall([&] { ours.fft(x.data(), re.data(), im.data()); }, rounds);
        const double fftwForward = secondsPerCall([&] { fftw_execute(forward); }, rounds);
        const double oursInverse = secondsPerCall([&] { ours.ifft(y.data(), re.data(), im.data()); }, rounds);
        // c2r destroys its input; the spectrum is refreshed outside the timing only once, which
        // does not change the work done.
        const double fftwInverse = secondsPerCall([&] { fftw_execute(inverse); }, rounds);
        const double forwardRatio = oursForward / fftwForward, inverseRatio = oursInverse / fftwInverse;
        worst = std::max({worst, forwardRatio, inverseRatio});
        std::printf("| %zu | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |\n", n, oursForward * 1e6,
                    fftwForward * 1e6, forwardRatio, oursInverse * 1e6, fftwInverse * 1e6, inverseRatio);
        std::fflush(stdout);
        fftw_destroy_plan(forward);
        fftw_destroy_plan(inverse);
        fftw_free(fx);
        fftw_free(fy);
        fftw_free(fc);
    }
    std::printf("\nworst ratio ours / FFTW: %.2f\n", worst);
    return worst;
}

} // namespace bench
