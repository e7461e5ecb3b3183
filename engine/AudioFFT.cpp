#include "engine/AudioFFT.h"

#include "engine/FFTPasses.h"
#include "engine/FFTStages.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace audiofft
{
namespace detail
{
using namespace stages;
using simd::load;
using simd::store;
using simd::V4;

// e^(-2 pi i k / n), from long double trigonometry so that the tables hold correctly rounded doubles.
double twiddleRe(size_t k, size_t n)
{
    const long double twoPi = 6.283185307179586476925286766559005768L;
    return static_cast<double>(
        std::cos(twoPi * static_cast<long double>(k % n) / static_cast<long double>(n)));
}

double twiddleIm(size_t k, size_t n)
{
    const long double twoPi = 6.283185307179586476925286766559005768L;
    return static_cast<double>(
        -std::sin(twoPi * static_cast<long double>(k % n) / static_cast<long double>(n)));
}

// Complex transforms of this many values or more run in two passes over blocks that fit the
// first-level cache, instead of one pass over the whole array per stage.
constexpr size_t blockedFromLength = 4096;
// The transforms down the columns of a blocked transform have this length (of the splits tried for
// 16384 and 32768 points, the fastest).
constexpr size_t blockRows = 64;
// Direct transforms of this many complex values or more use radix-8 stages.
constexpr size_t radix8DirectFrom = 64;
// Sub-transforms handled together in a block: eight doubles make one cache line per row.
constexpr size_t blockWidth = 8;
// Doubles left free between the scratch arrays. Their lengths are powers of two; back to back,
// a load from one and a recent store to another would share their low twelve address bits, which
// the processor takes for a dependency (4K aliasing).
constexpr size_t scratchGap = 40;

// The stages of a complex transform of `length` values: radix-8 while at least eight values are
// left (where allowed), then radix-4, then one radix-2 stage if needed. Radix-8 stages pass over
// memory less often; the shortest transforms stay with radix-4.
struct StockhamPlan
{
    size_t length = 1;
    // Only the first stageCount entries are set: a plan is built for every transform, so it is
    // kept small.
    unsigned char radices[24];
    size_t stageCount = 0;

    StockhamPlan() = default;
    StockhamPlan(size_t len, bool useRadix8) : length(len)
    {
        size_t remaining = len;
        for (; useRadix8 && remaining >= 8; remaining /= 8)
            radices[stageCount++] = 8;
        for (; remaining >= 4; remaining /= 4)
            radices[stageCount++] = 4;
        if (remaining == 2)
            radices[stageCount++] = 2;
    }

    size_t lastRadix() const { return stageCount == 0 ? 1 : radices[stageCount - 1]; }

    size_t twiddleCount() const
    {
        size_t count = 0;
        for (size_t stage = 0, sub = length; stage < stageCount; sub /= radices[stage++])
            count += twiddleRows(radices[stage]) * (sub / radices[stage]);
        return count;
    }

    void fillTwiddles(double* tw) const
    {
        for (size_t stage = 0, sub = length; stage < stageCount; sub /= radices[stage++])
        {
            const size_t radix = radices[stage], part = sub / radix;
            for (size_t p = 0; p < part; ++p)
                for (size_t j = 1; j < radix; ++j)
                {
                    tw[(2 * j - 2) * part + p] = twiddleRe(j * p, sub);
                    tw[(2 * j - 1) * part + p] = twiddleIm(j * p, sub);
                }
            tw += twiddleRows(radix) * part;
        }
    }
};

// How a real transform of n samples is computed, and where its tables lie in the twiddle array.
// Blocked: the m = n/2 complex values form `rows` x `columns` (element j1 + columns * j2 in row j2,
// column j1); transforms of length `rows` down the columns, the twiddles w_m^(j1 k2), then
// transforms of length `columns` along the rows give Z[k2 + rows * k1].
struct Layout
{
    size_t m = 0;
    bool blocked = false;
    size_t rows = 0, columns = 0;
    StockhamPlan direct, rowPlan, columnPlan;
    size_t rowTwiddles = 0, columnTwiddles = 0, stepTwiddles = 0, separationTwiddles = 0, twiddleCount = 0;

    explicit Layout(size_t n) : m(n / 2)
    {
        blocked = m >= blockedFromLength;
        if (blocked)
        {
            rows = blockRows;
            columns = m / rows;
            rowPlan = StockhamPlan(rows, true);
            columnPlan = StockhamPlan(columns, true);
            columnTwiddles = rowTwiddles + rowPlan.twiddleCount();
            stepTwiddles = columnTwiddles + columnPlan.twiddleCount();
            separationTwiddles = stepTwiddles + 2 * m;
        }
        else
        {
            direct = StockhamPlan(m, m >= radix8DirectFrom);
            separationTwiddles = direct.twiddleCount();
        }
        twiddleCount = separationTwiddles + 2 * (m / 2);
    }

    size_t blockLength() const { return blocked ? blockWidth * std::max(rows, columns) : 0; }
    // Two split arrays of m values, for the stages to alternate between.
    size_t workBufferSize() const { return 4 * (m + scratchGap); }
    // Two split arrays for the blocks of the blocked transform.
    size_t blockBufferSize() const { return blocked ? 4 * (blockLength() + scratchGap) : 0; }

    void fillTwiddles(double* tw) const
    {
        if (blocked)
        {
            rowPlan.fillTwiddles(tw + rowTwiddles);
            columnPlan.fillTwiddles(tw + columnTwiddles);
            // Stored in the order step 1 reads them: per block of columns, per k2, per column.
            double* stepRe = tw + stepTwiddles;
            double* stepIm = stepRe + m;
            for (size_t c0 = 0; c0 < columns; c0 += blockWidth)
                for (size_t k2 = 0; k2 < rows; ++k2)
                    for (size_t b = 0; b < blockWidth; ++b)
                    {
                        const size_t index = c0 * rows + k2 * blockWidth + b;
                        stepRe[index] = twiddleRe((c0 + b) * k2, m);
                        stepIm[index] = twiddleIm((c0 + b) * k2, m);
                    }
        }
        else
            direct.fillTwiddles(tw);
        for (size_t k = 0; k < m / 2; ++k)
        {
            tw[separationTwiddles + k] = twiddleRe(k, 2 * m);
            tw[separationTwiddles + m / 2 + k] = twiddleIm(k, 2 * m);
        }
    }
};

} // namespace detail

namespace
{
using namespace stages;
using namespace detail;
using simd::load;
using simd::store;
using simd::V4;

// Runs the plan's stages on `batch` interleaved transforms, alternating between `a` and `b`. The
// first stage reads `source` (rows `sourceStride` apart); with `keepLast` the last stage is left to
// the caller, who writes its result where it is finally needed. Returns where the data is.
template <typename Source>
SIMD_INLINE ConstSplit runStockham(const StockhamPlan& plan, const double* tw, const Source& source,
                                   size_t sourceStride, Split a, Split b, size_t batch, bool keepLast = false)
{
    const size_t stages = plan.stageCount - (keepLast && plan.stageCount > 0 ? 1 : 0);
    // With no stage at all (a single complex value) the source is the result.
    ConstSplit in = ConstSplit(a);
    constexpr bool splitSource = std::is_same_v<Source, SplitSource>;
    if constexpr (splitSource)
        in = source.x;
    Split out = a, spare = b;
    size_t stride = batch, sub = plan.length;
    for (size_t stage = 0; stage < stages; ++stage)
    {
        const size_t radix = plan.radices[stage], part = sub / radix;
        const bool first = stage == 0;
        if (radix == 8)
        {
            if (first && stride == 1)
                radix8Contiguous(source, out, part, tw);
            else if (first)
                radix8Strided(source, SplitSink{out}, stride, sourceStride, part, tw);
            else
                radix8Strided(SplitSource{in}, SplitSink{out}, stride, stride, part, tw);
        }
        else if (radix == 4)
        {
            if (first && stride == 1 && part >= 4)
                radix4Contiguous(source, out, part, tw);
            else if (first && stride == 1)
            {
                // The tiny transforms (4 or 8 values), which are always deinterleaved first.
                if constexpr (splitSource)
                    radix4Scalar(source.x, out, part, tw);
            }
            else if (first)
                radix4Strided(source, SplitSink{out}, stride, sourceStride, part, tw);
            else
                radix4Strided(SplitSource{in}, SplitSink{out}, stride, stride, part, tw);
        }
        else if (stride >= 4)
            radix2(in, SplitSink{out}, stride, stride);
        else if constexpr (splitSource)
            radix2Scalar(in, out, stride, stride);
        tw += twiddleRows(radix) * part;
        stride *= radix;
        sub = part;
        in = out;
        std::swap(out, spare);
    }
    return in;
}

// The last stage of an inverse transform, written straight into the signal (see keepLast).
SIMD_INLINE void lastStageIntoSignal(const StockhamPlan& plan, const double* tw, ConstSplit in, size_t batch,
                                     const SwappedInterleavedSink& signal)
{
    const size_t radix = plan.lastRadix();
    const size_t stride = batch * plan.length / radix;
    const double* lastTwiddles = tw + plan.twiddleCount() - twiddleRows(radix);
    if (radix == 2)
        radix2(in, signal, stride, stride);
    else if (radix == 4)
        radix4Strided(SplitSource{in}, signal, stride, stride, 1, lastTwiddles);
    else
        radix8Strided(SplitSource{in}, signal, stride, stride, 1, lastTwiddles);
}

// A 4 x 4 corner of an 8 x 8 block of step 1's output (rows k2, columns j1), multiplied by its
// twiddles and written transposed, so that step 2 reads its rows contiguously.
SIMD_INLINE void twiddleTransposeCorner(ConstSplit f, const double* wr, const double* wi, Split out)
{
    V4 r[4], i[4];
    for (size_t k = 0; k < 4; ++k)
    {
        r[k] = load(f.re + blockWidth * k);
        i[k] = load(f.im + blockWidth * k);
        multiply(r[k], i[k], load(wr + blockWidth * k), load(wi + blockWidth * k));
    }
    transpose(r[0], r[1], r[2], r[3]);
    transpose(i[0], i[1], i[2], i[3]);
    for (size_t b = 0; b < 4; ++b)
    {
        store(out.re + blockWidth * b, r[b]);
        store(out.im + blockWidth * b, i[b]);
    }
}

// Step 1 of the blocked transform: transforms down the columns, eight at a time, from `z` (a
// split array, or the signal itself), then twiddled and transposed into `matrix`.
template <typename Source>
SIMD_INLINE void blockedColumns(const Layout& layout, const double* tw, const Source& z, Split matrix,
                                Split blockA, Split blockB)
{
    const size_t rows = layout.rows, columns = layout.columns;
    const double* stepRe = tw + layout.stepTwiddles;
    const double* stepIm = stepRe + layout.m;
    for (size_t c0 = 0; c0 < columns; c0 += blockWidth)
    {
        const ConstSplit f = runStockham(layout.rowPlan, tw + layout.rowTwiddles, z.shifted(c0), columns,
                                         blockA, blockB, blockWidth);
        const double* wr = stepRe + c0 * rows;
        const double* wi = stepIm + c0 * rows;
        for (size_t k0 = 0; k0 < rows; k0 += blockWidth)
            for (size_t kc = 0; kc < blockWidth; kc += 4)
                for (size_t bc = 0; bc < blockWidth; bc += 4)
                {
                    const size_t in = blockWidth * (k0 + kc) + bc;
                    const size_t at = k0 * columns + blockWidth * (c0 + bc) + kc;
                    twiddleTransposeCorner(ConstSplit(f.re + in, f.im + in), wr + in, wi + in,
                                           Split{matrix.re + at, matrix.im + at});
                }
    }
}

// Step 2: transforms along the rows of `matrix`, eight rows at a time; the result goes to `out`
// in natural order.
template <typename Sink>
SIMD_INLINE void blockedRows(const Layout& layout, const double* tw, Split matrix, Split blockA, Split blockB,
                             const Sink& out)
{
    const size_t rows = layout.rows, columns = layout.columns;
    for (size_t k0 = 0; k0 < rows; k0 += blockWidth)
    {
        const size_t at = k0 * columns;
        const ConstSplit f = runStockham(layout.columnPlan, tw + layout.columnTwiddles,
                                         SplitSource{ConstSplit(matrix.re + at, matrix.im + at)}, blockWidth,
                                         blockA, blockB, blockWidth);
        for (size_t k1 = 0; k1 < columns; ++k1)
            for (size_t b = 0; b < blockWidth; b += 4)
                out.put(k0 + rows * k1 + b, load(f.re + blockWidth * k1 + b),
                        load(f.im + blockWidth * k1 + b));
    }
}

// The scratch arrays, each split array as real then imaginary part, with gaps between them.
struct Scratch
{
    Split a, b, blockA, blockB;

    // With `swapParts` real and imaginary roles are exchanged: the inverse transform.
    Scratch(const Layout& layout, double* work, double* block, bool swapParts)
    {
        auto split = [swapParts](double* first, size_t length)
        {
            double* second = first + length + scratchGap;
            return swapParts ? Split{second, first} : Split{first, second};
        };
        const size_t m = layout.m, blockLength = layout.blockLength();
        a = split(work, m);
        b = split(work + 2 * (m + scratchGap), m);
        blockA = split(block, blockLength);
        blockB = split(block + 2 * (blockLength + scratchGap), blockLength);
    }
};

SIMD_CLONES void forwardTransform(const Layout& layout, const double* data, double* re, double* im,
                                  double* work, double* block, const double* tw)
{
    const size_t m = layout.m;
    const Scratch s(layout, work, block, false);
    const double* separation = tw + layout.separationTwiddles;
    // The first stage reads the signal's sample pairs directly where it is vectorised.
    if (layout.blocked)
    {
        blockedColumns(layout, tw, InterleavedSource{data}, s.b, s.blockA, s.blockB);
        blockedRows(layout, tw, s.b, s.blockA, s.blockB, SplitSink{s.a});
        passes::separateSpectrum(passes::StoredSpectrum{s.a.re, s.a.im}, re, im, m, separation,
                                 separation + m / 2);
    }
    else if (m >= 16 && layout.direct.lastRadix() == 2)
    {
        // The last stage, radix-2, is computed by the separation as it reads.
        const ConstSplit x = runStockham(layout.direct, tw, InterleavedSource{data}, 1, s.b, s.a, 1, true);
        passes::separateSpectrum(passes::SpectrumBeforeRadix2{x.re, x.im, m / 2}, re, im, m, separation,
                                 separation + m / 2);
    }
    else if (m >= 16)
    {
        const ConstSplit z = runStockham(layout.direct, tw, InterleavedSource{data}, 1, s.b, s.a, 1);
        passes::separateSpectrum(passes::StoredSpectrum{z.re, z.im}, re, im, m, separation,
                                 separation + m / 2);
    }
    else
    {
        passes::deinterleave(data, s.a.re, s.a.im, m);
        const ConstSplit z = runStockham(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1);
        passes::separateSpectrum(passes::StoredSpectrum{z.re, z.im}, re, im, m, separation,
                                 separation + m / 2);
    }
}

SIMD_CLONES void inverseTransform(const Layout& layout, double* data, const double* re, const double* im,
                                  double* work, double* block, const double* tw)
{
    const size_t m = layout.m;
    const Scratch s(layout, work, block, true);
    const double* separation = tw + layout.separationTwiddles;
    // The stages run with the roles exchanged; the combined spectrum is stored the normal way round.
    passes::combineSpectrum(re, im, s.a.im, s.a.re, m, separation, separation + m / 2);
    const SwappedInterleavedSink signal{data};
    // The last stage writes the signal's sample pairs directly where it is vectorised.
    if (layout.blocked)
    {
        blockedColumns(layout, tw, SplitSource{ConstSplit(s.a)}, s.b, s.blockA, s.blockB);
        blockedRows(layout, tw, s.b, s.blockA, s.blockB, signal);
    }
    else if (m >= 8)
    {
        const ConstSplit z =
            runStockham(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1, true);
        lastStageIntoSignal(layout.direct, tw, z, 1, signal);
    }
    else
    {
        const ConstSplit z = runStockham(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1);
        passes::interleave(z.im, z.re, data, m);
    }
}

template <typename Vector> void release(Vector& v)
{
    Vector().swap(v);
}

} // namespace

template <typename T> OouraFFT<T>::OouraFFT() = default;

template <typename T> OouraFFT<T>::~OouraFFT() = default;

template <typename T> void OouraFFT<T>::init(size_t newSize)
{
    if (newSize == size)
        return;
    size = newSize;
    if (newSize < 2)
    {
        release(twiddles);
        release(workBuffer);
        release(blockBuffer);
        layout.reset();
        return;
    }

    layout = std::make_unique<Layout>(newSize);
    twiddles.assign(layout->twiddleCount, T(0));
    workBuffer.assign(layout->workBufferSize(), T(0));
    blockBuffer.assign(layout->blockBufferSize(), T(0));
    layout->fillTwiddles(twiddles.data());
}

template <typename T> void OouraFFT<T>::fft(const T* data, T* re, T* im)
{
    if (size < 2)
        return;
    forwardTransform(*layout, data, re, im, workBuffer.data(), blockBuffer.data(), twiddles.data());
}

template <typename T> void OouraFFT<T>::ifft(T* data, const T* re, const T* im)
{
    if (size < 2)
        return;
    inverseTransform(*layout, data, re, im, workBuffer.data(), blockBuffer.data(), twiddles.data());
}

template class OouraFFT<double>;

} // namespace audiofft
