/*
 * Times this project's Ooura real FFT against FFTW's real-to-complex and complex-to-real
 * transforms for each power of two from 128 to 65536. For each size, both engines are planned and
 * given the same input. bestSecondsPerCall then alternates batches of the two transforms, keeping
 * each one's fastest time per call. The ratio ours / FFTW is printed for each direction, and the
 * largest ratio seen is returned.
 */
#include "FFTBench.h"

#include "Measure.h"

#include "engine/AudioFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench
{
namespace
{
// Seconds per call of two transforms measured in alternation: the best of `rounds` short batches
// each, so that both meet the same machine and a batch that was interrupted does not count.
template <typename First, typename Second>
std::pair<double, double> bestSecondsPerCall(First&& first, Second&& second, int rounds)
{
    // Repeats the transform in groups of 8 until at least 0.5 ms has passed. At 10 us per call, 56
    // calls take 560 us, giving 10 us per call.
    auto batch = [](auto& transform)
    {
        size_t calls = 0;
        const double start = wallSeconds();
        double elapsed = 0;
        do
        {
            for (int i = 0; i < 8; ++i)
                transform();
            calls += 8;
            elapsed = wallSeconds() - start;
        } while (elapsed < 0.0005);
        return elapsed / double(calls);
    };
    double bestFirst = INFINITY, bestSecond = INFINITY;
    for (int r = 0; r < rounds; ++r)
    {
        // The two batches alternate inside every round, so a slow spell falls on both rather than
        // on one side.
        bestFirst = std::min(bestFirst, batch(first));
        bestSecond = std::min(bestSecond, batch(second));
    }
    return {bestFirst, bestSecond};
}
} // namespace

double runFftComparison(int rounds)
{
    std::printf("| n | ours forward (us) | FFTW forward (us) | ratio | ours inverse (us) | FFTW inverse (us) "
                "| ratio |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    double worst = 0;
    for (size_t n = 128; n <= 65536; n *= 2)
    {
        audiofft::OouraFFT<double> ours;
        ours.init(n);
        // A real transform of n points has n / 2 + 1 complex bins, held here as separate real and
        // imaginary arrays.
        std::vector<double> x(n), re(n / 2 + 1), im(n / 2 + 1), y(n);
        double* fx = fftw_alloc_real(n);
        double* fy = fftw_alloc_real(n);
        fftw_complex* fc = fftw_alloc_complex(n / 2 + 1);
        const fftw_plan forward = fftw_plan_dft_r2c_1d(int(n), fx, fc, FFTW_MEASURE);
        const fftw_plan inverse = fftw_plan_dft_c2r_1d(int(n), fc, fy, FFTW_MEASURE | FFTW_DESTROY_INPUT);
        // The input is written after planning, because FFTW_MEASURE planning may overwrite the
        // arrays it is given.
        for (size_t i = 0; i < n; ++i)
            fx[i] = x[i] = std::sin(0.37 * double(i)) + 0.1 * double(i % 7);
        // One untimed call of each fills re, im and fc, so the inverse timings start from a real
        // spectrum.
        ours.fft(x.data(), re.data(), im.data());
        fftw_execute(forward);

        const auto [oursForward, fftwForward] = bestSecondsPerCall(
            [&] { ours.fft(x.data(), re.data(), im.data()); }, [&] { fftw_execute(forward); }, rounds);
        // c2r destroys its input: it transforms whatever the previous call left, the same work.
        const auto [oursInverse, fftwInverse] = bestSecondsPerCall(
            [&] { ours.ifft(y.data(), re.data(), im.data()); }, [&] { fftw_execute(inverse); }, rounds);
        // A ratio above 1 means ours is slower than FFTW.
        const double forwardRatio = oursForward / fftwForward, inverseRatio = oursInverse / fftwInverse;
        worst = std::max({worst, forwardRatio, inverseRatio});
        std::printf("| %zu | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |\n", n, oursForward * 1e6,
                    fftwForward * 1e6, forwardRatio, oursInverse * 1e6, fftwInverse * 1e6, inverseRatio);
        std::fflush(stdout);
        // Plans and buffers are freed on every pass, so each size is planned from scratch.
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
