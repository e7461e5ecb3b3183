#include "engine/AudioFFT.h"

#include "engine/FFTPasses.h"
#include "engine/FFTStages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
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

// e^(-2 pi i k / d) for every k and every power of two d dividing n (a power of two): long double
// trigonometry over the first eighth of the circle, rounded to double, and the rest by the circle's
// exact symmetries, so that the tables of a transform of n points cost n/8 sines and cosines.
class UnitRoots
{
public:
    explicit UnitRoots(size_t n) : count(std::max<size_t>(n, 8)), cosines(count / 8 + 1), sines(count / 8 + 1)
    {
        const long double twoPi = 6.283185307179586476925286766559005768L;
        for (size_t k = 0; k <= count / 8; ++k)
        {
            const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(count);
            cosines[k] = static_cast<double>(std::cos(angle));
            sines[k] = static_cast<double>(std::sin(angle));
        }
    }

    double re(size_t k, size_t d) const
    {
        double c, s;
        root(k * (count / d), c, s);
        return c;
    }

    double im(size_t k, size_t d) const
    {
        double c, s;
        root(k * (count / d), c, s);
        return -s;
    }

private:
    // cos and sin of 2 pi k / count.
    void root(size_t k, double& c, double& s) const
    {
        const size_t quarter = count / 4;
        k %= count;
        const size_t r = k % quarter;
        const double rc = r <= quarter / 2 ? cosines[r] : sines[quarter - r];
        const double rs = r <= quarter / 2 ? sines[r] : cosines[quarter - r];
        switch (k / quarter)
        {
        case 0:
            c = rc, s = rs;
            break;
        case 1:
            c = -rs, s = rc;
            break;
        case 2:
            c = -rc, s = -rs;
            break;
        default:
            c = rs, s = -rc;
            break;
        }
    }

    size_t count;
    std::vector<double> cosines, sines;
};

// Complex transforms of this many values or more run as a four-step transform over a matrix of
// `rows` x `columns`, whose pieces stay in the first-level cache, instead of one pass over the whole
// array per stage.
constexpr size_t blockedFromLength = 4096;
// Direct transforms of this many complex values or more use radix-8 stages.
constexpr size_t radix8DirectFrom = 64;
// Direct inverse transforms of this many complex values or more combine the spectrum in their
// first stage, which saves a pass over arrays that no longer fit the first-level cache.
constexpr size_t combinedFirstStageFrom = 1024;
// Direct inverse transforms of this many complex values or more run radix-16 stages after their
// first: one pass fewer. (The forward's separation computes its last radix-4 stage on the way, so
// radix-16 stages would save it no pass.)
constexpr size_t radix16InverseFrom = 2048;
// Columns transformed together: eight doubles make one cache line per row.
constexpr size_t blockWidth = 8;
// The inverse's last step writes the signal, whose rows are a power of two apart and need not start
// on a cache line: the wider its blocks, the fewer lines it writes in part (which, all in the same
// few cache sets, are evicted before the next block completes them).
constexpr size_t signalBlockWidth = 16;
// The longest rows of the matrix (of the lengths tried, the fastest: the rows are transformed in
// place in the first-level cache); the columns have at least eight values.
constexpr size_t maxColumns = 512;
// Doubles added to each row of the matrix: rows a power of two apart would all fall into the same
// few cache sets when a column is read.
constexpr size_t rowPadding = 8;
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
    // With radix16AfterFirst: one radix-8 stage, then radix-16 while at least sixteen values are left.
    StockhamPlan(size_t len, bool useRadix8, bool radix16AfterFirst = false) : length(len)
    {
        size_t remaining = len;
        if (radix16AfterFirst && remaining >= 8)
        {
            radices[stageCount++] = 8;
            for (remaining /= 8; remaining >= 16; remaining /= 16)
                radices[stageCount++] = 16;
        }
        for (; useRadix8 && remaining >= 8; remaining /= 8)
            radices[stageCount++] = 8;
        for (; remaining >= 4; remaining /= 4)
            radices[stageCount++] = 4;
        if (remaining == 2)
            radices[stageCount++] = 2;
    }

    size_t lastRadix() const { return stageCount == 0 ? 1 : radices[stageCount - 1]; }

    // The stages after the first, as a plan of their own for sub-transforms of length / radix.
    StockhamPlan afterFirst() const
    {
        StockhamPlan rest;
        rest.length = length / radices[0];
        rest.stageCount = stageCount - 1;
        std::copy(radices + 1, radices + stageCount, rest.radices);
        return rest;
    }

    size_t twiddleCount() const
    {
        size_t count = 0;
        for (size_t stage = 0, sub = length; stage < stageCount; sub /= radices[stage++])
            count += twiddleRows(radices[stage]) * (sub / radices[stage]);
        return count;
    }

    void fillTwiddles(double* tw, const UnitRoots& roots) const
    {
        for (size_t stage = 0, sub = length; stage < stageCount; sub /= radices[stage++])
        {
            const size_t radix = radices[stage], part = sub / radix;
            for (size_t p = 0; p < part; ++p)
                for (size_t j = 1; j < radix; ++j)
                {
                    tw[(2 * j - 2) * part + p] = roots.re(j * p, sub);
                    tw[(2 * j - 1) * part + p] = roots.im(j * p, sub);
                }
            tw += twiddleRows(radix) * part;
        }
    }
};

// How a real transform of n samples is computed, and where its tables lie in the twiddle array.
// Blocked: the m = n/2 complex values z[j1 + columns j2] form a matrix of `rows` x `columns`. Step 1
// transforms the columns (length `rows`, over j2), eight at a time, and multiplies by w_m^(j1 k2),
// leaving row k2, column j1; step 2 transforms each row in place (length `columns`, over j1), which
// gives Z[k2 + rows k1] as element k1 of row k2. The separation into the real spectrum reads Z from
// there. The inverse runs the same steps backwards on the exchanged real and imaginary parts.
struct Layout
{
    size_t m = 0;
    bool blocked = false;
    size_t rows = 0, columns = 0, rowStride = 0;
    // The direct transform's stages; the inverse's own from radix16InverseFrom, with their own table
    // at inverseTwiddles (0 where the inverse shares the direct stages' table, which comes first).
    StockhamPlan direct, inverseDirect, rowPlan, columnPlan;
    size_t rowTwiddles = 0, columnTwiddles = 0, stepTwiddles = 0, rowStepTwiddles = 0, separationTwiddles = 0,
           fullSeparationTwiddles = 0, inverseTwiddles = 0, twiddleCount = 0;

    explicit Layout(size_t n) : m(n / 2)
    {
        blocked = m >= blockedFromLength;
        if (blocked)
        {
            columns = std::min(maxColumns, m / 8);
            rows = m / columns;
            rowStride = columns + rowPadding;
            columnPlan = StockhamPlan(rows, true);
            rowPlan = StockhamPlan(columns, true);
            rowTwiddles = columnPlan.twiddleCount();
            stepTwiddles = rowTwiddles + rowPlan.twiddleCount();
            separationTwiddles = stepTwiddles + 2 * (m / blockWidth + blockWidth * rows);
            rowStepTwiddles = separationTwiddles + 2 * (rows + columns);
            twiddleCount = rowStepTwiddles + 2 * m;
        }
        else
        {
            direct = StockhamPlan(m, m >= radix8DirectFrom);
            const bool ownInverse = m >= radix16InverseFrom;
            inverseDirect = ownInverse ? StockhamPlan(m, true, true) : direct;
            separationTwiddles = direct.twiddleCount();
            // H for k < m/2, then for every k < m.
            fullSeparationTwiddles = separationTwiddles + 2 * (m / 2);
            inverseTwiddles = ownInverse ? fullSeparationTwiddles + 2 * m : 0;
            twiddleCount = fullSeparationTwiddles + 2 * m + (ownInverse ? inverseDirect.twiddleCount() : 0);
        }
    }

    // Two split arrays of m values for the direct transform's stages to alternate between; the
    // blocked transform needs only one, for its matrix (each row with its padding).
    size_t workBufferSize() const
    {
        return blocked ? 2 * (rows * rowStride + scratchGap) : 4 * (m + scratchGap);
    }
    // The blocked transform's pieces: two split arrays for the columns, two for the rows.
    size_t blockBufferSize() const
    {
        return blocked ? 4 * (signalBlockWidth * rows + scratchGap) + 4 * (columns + scratchGap) : 0;
    }

    void fillTwiddles(double* tw) const
    {
        const UnitRoots roots(2 * m);
        if (blocked)
        {
            columnPlan.fillTwiddles(tw, roots);
            rowPlan.fillTwiddles(tw + rowTwiddles, roots);
            // w_m^(j1 k2) as w_m^(c0 k2) w_m^(b k2), j1 = c0 + b with c0 a multiple of blockWidth:
            // per block of columns and row, then per row and column of the block. Two tables of m/8
            // and 8 rows values instead of one of m keep the large transforms in the second-level
            // cache.
            double* coarse = tw + stepTwiddles;
            const size_t coarseCount = m / blockWidth;
            for (size_t c0 = 0; c0 < columns; c0 += blockWidth)
                for (size_t k2 = 0; k2 < rows; ++k2)
                {
                    const size_t at = (c0 / blockWidth) * rows + k2;
                    coarse[at] = roots.re(c0 * k2, m);
                    coarse[coarseCount + at] = roots.im(c0 * k2, m);
                }
            double* fine = coarse + 2 * coarseCount;
            for (size_t k2 = 0; k2 < rows; ++k2)
                for (size_t b = 0; b < blockWidth; ++b)
                {
                    fine[k2 * blockWidth + b] = roots.re(b * k2, m);
                    fine[blockWidth * rows + k2 * blockWidth + b] = roots.im(b * k2, m);
                }
            // The same in full, row by row, for the inverse's step 2.
            for (size_t k2 = 0; k2 < rows; ++k2)
                for (size_t j1 = 0; j1 < columns; ++j1)
                {
                    tw[rowStepTwiddles + k2 * columns + j1] = roots.re(j1 * k2, m);
                    tw[rowStepTwiddles + m + k2 * columns + j1] = roots.im(j1 * k2, m);
                }
            // The separation's H = e^(-2 pi i k/n), k = k2 + rows k1, as the product of a table over
            // k2 and one over k1.
            double* low = tw + separationTwiddles;
            for (size_t k2 = 0; k2 < rows; ++k2)
            {
                low[k2] = roots.re(k2, 2 * m);
                low[rows + k2] = roots.im(k2, 2 * m);
            }
            double* high = low + 2 * rows;
            for (size_t k1 = 0; k1 < columns; ++k1)
            {
                high[k1] = roots.re(rows * k1, 2 * m);
                high[columns + k1] = roots.im(rows * k1, 2 * m);
            }
            return;
        }
        direct.fillTwiddles(tw, roots);
        if (inverseTwiddles != 0)
            inverseDirect.fillTwiddles(tw + inverseTwiddles, roots);
        for (size_t k = 0; k < m / 2; ++k)
        {
            tw[separationTwiddles + k] = roots.re(k, 2 * m);
            tw[separationTwiddles + m / 2 + k] = roots.im(k, 2 * m);
        }
        for (size_t k = 0; k < m; ++k)
        {
            tw[fullSeparationTwiddles + k] = roots.re(k, 2 * m);
            tw[fullSeparationTwiddles + m + k] = roots.im(k, 2 * m);
        }
    }
};

// A length's layout and tables. They never change once made, so every transform of that length
// in the process shares one.
struct Plan
{
    explicit Plan(size_t n) : layout(n), twiddles(layout.twiddleCount)
    {
        layout.fillTwiddles(twiddles.data());
    }

    const Layout layout;
    std::vector<double> twiddles;
};

// The plan for transforms of n points: the one some transform holds, or a new one. Plans live
// while a transform holds them.
std::shared_ptr<const Plan> sharedPlan(size_t n)
{
    static std::mutex lock;
    static std::map<size_t, std::weak_ptr<const Plan>> plans;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (auto plan = plans[n].lock())
            return plan;
    }
    // Made outside the lock: the tables of a long transform take milliseconds.
    auto made = std::make_shared<const Plan>(n);
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = plans[n];
    if (auto plan = slot.lock()) // another thread made one meanwhile
        return plan;
    slot = made;
    return made;
}

} // namespace detail

namespace
{
using namespace stages;
using namespace detail;
using simd::load;
using simd::store;
using simd::V4;

// The strided stages: with `Wide` (AVX-512 machines) eight doubles per vector where the stride
// allows it.
template <bool Wide, typename Source, typename Sink>
SIMD_INLINE void radix8Any(const Source& x, const Sink& y, size_t stride, size_t inStride, size_t part,
                           const double* tw)
{
    if constexpr (Wide)
        if (stride % lanes<V8> == 0)
            return radix8Strided<V8>(x, y, stride, inStride, part, tw);
    radix8Strided<V4>(x, y, stride, inStride, part, tw);
}

template <bool Wide, typename Source, typename Sink>
SIMD_INLINE void radix4Any(const Source& x, const Sink& y, size_t stride, size_t inStride, size_t part,
                           const double* tw)
{
    if constexpr (Wide)
        if (stride % lanes<V8> == 0)
            return radix4Strided<V8>(x, y, stride, inStride, part, tw);
    radix4Strided<V4>(x, y, stride, inStride, part, tw);
}

template <bool Wide, typename Source, typename Sink>
SIMD_INLINE void radix16Any(const Source& x, const Sink& y, size_t stride, size_t inStride, size_t part,
                            const double* tw)
{
    if constexpr (Wide)
        if (stride % lanes<V8> == 0)
            return radix16Strided<V8>(x, y, stride, inStride, part, tw);
    radix16Strided<V4>(x, y, stride, inStride, part, tw);
}

template <bool Wide, typename Sink> SIMD_INLINE void radix2Any(ConstSplit x, const Sink& y, size_t half)
{
    if constexpr (Wide)
        if (half % lanes<V8> == 0)
            return radix2<V8>(x, y, half, half);
    radix2<V4>(x, y, half, half);
}

// Runs the plan's stages on `batch` interleaved transforms, alternating between `a` and `b`. The
// first stage reads `source` (rows `sourceStride` apart); with `keepLast` the last stage is left to
// the caller, who writes its result where it is finally needed; `finalOut`, if given, is where the
// last stage writes (it must not be the source of a single-stage plan). Returns where the data is.
// Radix-16 stages run only where asked for: compiled into every transform, they would slow the ones
// that never use them.
template <bool Wide, typename Source, bool Radix16 = false>
SIMD_INLINE ConstSplit runStockham(const StockhamPlan& plan, const double* tw, const Source& source,
                                   size_t sourceStride, Split a, Split b, size_t batch, bool keepLast = false,
                                   const Split* finalOut = nullptr)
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
        if (finalOut != nullptr && stage + 1 == stages)
            out = *finalOut;
        if (radix == 16)
        {
            if constexpr (Radix16)
            {
                if (first)
                    radix16Any<Wide>(source, SplitSink{out}, stride, sourceStride, part, tw);
                else
                    radix16Any<Wide>(SplitSource{in}, SplitSink{out}, stride, stride, part, tw);
            }
        }
        else if (radix == 8)
        {
            if (first && stride == 1)
                radix8Contiguous(source, out, part, tw);
            else if (first)
                radix8Any<Wide>(source, SplitSink{out}, stride, sourceStride, part, tw);
            else
                radix8Any<Wide>(SplitSource{in}, SplitSink{out}, stride, stride, part, tw);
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
                radix4Any<Wide>(source, SplitSink{out}, stride, sourceStride, part, tw);
            else
                radix4Any<Wide>(SplitSource{in}, SplitSink{out}, stride, stride, part, tw);
        }
        else if (stride >= 4)
            radix2Any<Wide>(in, SplitSink{out}, stride);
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

// The last stage of a plan, written straight to where it is needed (see keepLast).
template <bool Wide, typename Sink, bool Radix16 = false>
SIMD_INLINE void lastStageInto(const StockhamPlan& plan, const double* tw, ConstSplit in, size_t batch,
                               const Sink& signal)
{
    const size_t radix = plan.lastRadix();
    const size_t stride = batch * plan.length / radix;
    const double* lastTwiddles = tw + plan.twiddleCount() - twiddleRows(radix);
    if (radix == 2)
        radix2Any<Wide>(in, signal, stride);
    else if (radix == 4)
        radix4Any<Wide>(SplitSource{in}, signal, stride, stride, 1, lastTwiddles);
    else if (radix == 8)
        radix8Any<Wide>(SplitSource{in}, signal, stride, stride, 1, lastTwiddles);
    else if constexpr (Radix16)
        radix16Any<Wide>(SplitSource{in}, signal, stride, stride, 1, lastTwiddles);
}

// The scratch arrays, each split array as real then imaginary part, with gaps between them.
struct Scratch
{
    // The direct transform's alternating arrays; the blocked transform's matrix is `a`.
    Split a, b;
    // Blocked transform only: the columns' and the rows' alternating arrays.
    Split columnA, columnB, rowA, rowB;

    // With `swapParts` real and imaginary roles are exchanged: the inverse transform.
    Scratch(const Layout& layout, double* work, double* block, bool swapParts)
    {
        auto split = [swapParts](double*& at, size_t length)
        {
            double* first = at;
            double* second = first + length + scratchGap;
            at = second + length + scratchGap;
            return swapParts ? Split{second, first} : Split{first, second};
        };
        if (!layout.blocked)
        {
            a = split(work, layout.m);
            b = split(work, layout.m);
            return;
        }
        a = split(work, layout.rows * layout.rowStride);
        columnA = split(block, signalBlockWidth * layout.rows);
        columnB = split(block, signalBlockWidth * layout.rows);
        rowA = split(block, layout.columns);
        rowB = split(block, layout.columns);
    }
};

SIMD_INLINE Split rowOf(const Layout& layout, Split matrix, size_t row)
{
    return {matrix.re + row * layout.rowStride, matrix.im + row * layout.rowStride};
}

SIMD_INLINE passes::MatrixSpectrum matrixSpectrum(const Layout& layout, const double* tw, ConstSplit matrix)
{
    const double* low = tw + layout.separationTwiddles;
    const double* high = low + 2 * layout.rows;
    return {matrix.re, matrix.im,         layout.rows, layout.columns,       layout.rowStride,
            low,       low + layout.rows, high,        high + layout.columns};
}

// w_m^(j1 k2) for j1 = c0 + b ... c0 + b + 3 (c0 a multiple of blockWidth, b of 4).
template <typename V>
SIMD_INLINE void stepTwiddle(const Layout& layout, const double* tw, size_t c0, size_t b, size_t k2, V& wr,
                             V& wi)
{
    const double* coarse = tw + layout.stepTwiddles;
    const size_t coarseCount = layout.m / blockWidth, at = (c0 / blockWidth) * layout.rows + k2;
    const double* fine = coarse + 2 * coarseCount + k2 * blockWidth + b;
    wr = loadAs<V>(fine);
    wi = loadAs<V>(fine + blockWidth * layout.rows);
    multiply(wr, wi, broadcastAs<V>(coarse[at]), broadcastAs<V>(coarse[coarseCount + at]));
}

// Writes a block of step 1's result (element 8 k2 + b of the block of columns c0 ... c0 + 7)
// multiplied by w_m^(j1 k2) to row k2, column c0 + b of the matrix.
struct TwiddledColumnSink
{
    const Layout& layout;
    const double* tw;
    Split matrix;
    size_t c0;
    template <typename V> SIMD_INLINE void put(size_t i, const V& re, const V& im) const
    {
        const size_t k2 = i / blockWidth, b = i % blockWidth, at = k2 * layout.rowStride + c0 + b;
        V r = re, m = im, wr, wi;
        stepTwiddle(layout, tw, c0, b, k2, wr, wi);
        multiply(r, m, wr, wi);
        store(matrix.re + at, r);
        store(matrix.im + at, m);
    }
};

// Writes row k2 of the inverse's step 2 multiplied by w_m^(j1 k2).
struct TwiddledRowSink
{
    Split row;
    const double* wr;
    const double* wi;
    template <typename V> SIMD_INLINE void put(size_t j1, const V& re, const V& im) const
    {
        V r = re, m = im;
        multiply(r, m, loadAs<V>(wr + j1), loadAs<V>(wi + j1));
        store(row.re + j1, r);
        store(row.im + j1, m);
    }
};

// Step 1 of the forward transform: the columns, eight at a time, from the signal's sample pairs;
// multiplied by w_m^(j1 k2) into the matrix.
template <bool Wide>
SIMD_INLINE void forwardColumns(const Layout& layout, const double* tw, const double* data, const Scratch& s)
{
    const size_t columns = layout.columns;
    for (size_t c0 = 0; c0 < columns; c0 += blockWidth)
    {
        const InterleavedSource source{data + 2 * c0, 2 * blockWidth};
        const TwiddledColumnSink sink{layout, tw, s.a, c0};
        if (layout.columnPlan.stageCount == 1)
        {
            // Eight rows: one radix-8 stage, from the signal straight into the matrix.
            radix8Any<Wide>(source, sink, blockWidth, columns, 1, tw);
            continue;
        }
        if (layout.rows == 16)
        {
            // Sixteen rows: one radix-16 butterfly, which needs no table, instead of the plan's two
            // stages. (The inverse keeps the two: there the butterfly's sixteen scattered rows of
            // signal cost more than the pass it saves.)
            radix16Any<Wide>(source, sink, blockWidth, columns, 1, tw);
            continue;
        }
        const ConstSplit f =
            runStockham<Wide>(layout.columnPlan, tw, source, columns, s.columnA, s.columnB, blockWidth, true);
        lastStageInto<Wide>(layout.columnPlan, tw, f, blockWidth, sink);
    }
}

// Step 2 of the forward transform, each row in place; then the separation.
template <bool Wide>
SIMD_INLINE void forwardRows(const Layout& layout, const double* tw, const Scratch& s, double* re, double* im)
{
    const double* rowTw = tw + layout.rowTwiddles;
    for (size_t row = 0; row < layout.rows; ++row)
    {
        const Split at = rowOf(layout, s.a, row);
        runStockham<Wide>(layout.rowPlan, rowTw, SplitSource{ConstSplit(at)}, 1, s.rowA, s.rowB, 1, false,
                          &at);
    }
    s.a.re[layout.columns] = s.a.re[0];
    s.a.im[layout.columns] = s.a.im[0];
    passes::separateMatrix(matrixSpectrum(layout, tw, s.a), re, im, layout.m);
}

// The inverse of forwardRows: combined into the matrix, each row transformed in place and
// multiplied by w_m^(j1 k2).
template <bool Wide>
SIMD_INLINE void inverseRows(const Layout& layout, const double* tw, const Scratch& s, const double* re,
                             const double* im)
{
    // Z is stored the normal way round: its real part is the stages' imaginary part.
    passes::combineMatrix(re, im, matrixSpectrum(layout, tw, s.a), s.a.im, s.a.re, layout.m);
    const double* rowTw = tw + layout.rowTwiddles;
    for (size_t row = 0; row < layout.rows; ++row)
    {
        const Split at = rowOf(layout, s.a, row);
        const ConstSplit z =
            runStockham<Wide>(layout.rowPlan, rowTw, SplitSource{ConstSplit(at)}, 1, s.rowA, s.rowB, 1, true);
        const double* wr = tw + layout.rowStepTwiddles + row * layout.columns;
        lastStageInto<Wide>(layout.rowPlan, rowTw, z, 1, TwiddledRowSink{at, wr, wr + layout.m});
    }
}

// Element b of row j2 of a block of signalBlockWidth columns from c0: signal sample pair
// j2 columns + c0 + b.
struct SignalBlockSink
{
    SwappedInterleavedSink signal;
    size_t columns, c0;
    template <typename V> SIMD_INLINE void put(size_t i, const V& re, const V& im) const
    {
        signal.put((i / signalBlockWidth) * columns + c0 + i % signalBlockWidth, re, im);
    }
};

// The inverse of forwardColumns: the columns of the matrix, eight at a time, into the signal.
template <bool Wide>
SIMD_INLINE void inverseColumns(const Layout& layout, const double* tw, const Scratch& s, double* data)
{
    const size_t columns = layout.columns;
    // The last stage writes the block's rows straight into the signal.
    const SwappedInterleavedSink signal{data};
    constexpr size_t width = signalBlockWidth;
    for (size_t c0 = 0; c0 < columns; c0 += width)
    {
        const SplitSource source{ConstSplit(s.a.re + c0, s.a.im + c0), width};
        const SignalBlockSink sink{signal, columns, c0};
        if (layout.columnPlan.stageCount == 1)
        {
            // Eight rows: one radix-8 stage, straight from the matrix.
            radix8Any<Wide>(source, sink, width, layout.rowStride, 1, tw);
            continue;
        }
        const ConstSplit f = runStockham<Wide>(layout.columnPlan, tw, source, layout.rowStride, s.columnA,
                                               s.columnB, width, true);
        lastStageInto<Wide>(layout.columnPlan, tw, f, width, sink);
    }
}

template <bool Wide>
SIMD_INLINE void forwardImpl(const Layout& layout, const double* data, double* re, double* im, double* work,
                             double* block, const double* tw)
{
    const size_t m = layout.m;
    const Scratch s(layout, work, block, false);
    const double* separation = tw + layout.separationTwiddles;
    // The first stage reads the signal's sample pairs directly where it is vectorised.
    if (layout.blocked)
    {
        forwardColumns<Wide>(layout, tw, data, s);
        forwardRows<Wide>(layout, tw, s, re, im);
    }
    else if (m >= 16 && layout.direct.lastRadix() == 2)
    {
        // The last stage, radix-2, is computed by the separation as it reads.
        const ConstSplit x =
            runStockham<Wide>(layout.direct, tw, InterleavedSource{data}, 1, s.b, s.a, 1, true);
        const double* h = tw + layout.fullSeparationTwiddles;
        passes::separateBeforeRadix2(x, re, im, m, h, h + m);
    }
    else if (m >= 16 && layout.direct.lastRadix() == 4)
    {
        // The last stage, radix-4, is computed by the separation as it reads.
        const ConstSplit x =
            runStockham<Wide>(layout.direct, tw, InterleavedSource{data}, 1, s.b, s.a, 1, true);
        const double* h = tw + layout.fullSeparationTwiddles;
        passes::separateAfterRadix4(x, re, im, m, h, h + m);
    }
    else if (m >= 16)
    {
        const ConstSplit z = runStockham<Wide>(layout.direct, tw, InterleavedSource{data}, 1, s.b, s.a, 1);
        passes::separateSpectrum(passes::StoredSpectrum{z.re, z.im}, re, im, m, separation,
                                 separation + m / 2);
    }
    else
    {
        passes::deinterleave(data, s.a.re, s.a.im, m);
        const ConstSplit z =
            runStockham<Wide>(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1);
        passes::separateSpectrum(passes::StoredSpectrum{z.re, z.im}, re, im, m, separation,
                                 separation + m / 2);
    }
}

template <bool Wide>
SIMD_INLINE void inverseImpl(const Layout& layout, double* data, const double* re, const double* im,
                             double* work, double* block, const double* tw)
{
    const size_t m = layout.m;
    const Scratch s(layout, work, block, true);
    const double* separation = tw + layout.separationTwiddles;
    if (layout.blocked)
    {
        inverseRows<Wide>(layout, tw, s, re, im);
        inverseColumns<Wide>(layout, tw, s, data);
        return;
    }
    const SwappedInterleavedSink signal{data};
    if (m >= combinedFirstStageFrom)
    {
        // The first stage combines the spectrum as it reads it; the last writes the signal.
        const double* h = tw + layout.fullSeparationTwiddles;
        const double* stageTwiddles = tw + layout.inverseTwiddles;
        passes::combiningRadix8(re, im, h, h + m, m, s.b, stageTwiddles);
        const StockhamPlan rest = layout.inverseDirect.afterFirst();
        const double* restTwiddles = stageTwiddles + twiddleRows(8) * (m / 8);
        const ConstSplit z = runStockham<Wide, SplitSource, true>(
            rest, restTwiddles, SplitSource{ConstSplit(s.b)}, 8, s.a, s.b, 8, true);
        lastStageInto<Wide, SwappedInterleavedSink, true>(rest, restTwiddles, z, 8, signal);
        return;
    }
    // The stages run with the roles exchanged; the combined spectrum is stored the normal way round.
    passes::combineSpectrum(re, im, s.a.im, s.a.re, m, separation, separation + m / 2);
    // The last stage writes the signal's sample pairs directly where it is vectorised.
    if (m >= 8)
    {
        const ConstSplit z =
            runStockham<Wide>(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1, true);
        lastStageInto<Wide>(layout.direct, tw, z, 1, signal);
    }
    else
    {
        const ConstSplit z =
            runStockham<Wide>(layout.direct, tw, SplitSource{ConstSplit(s.a)}, 1, s.b, s.a, 1);
        passes::interleave(z.im, z.re, data, m);
    }
}

SIMD_CLONES void forwardTransform(const Layout& layout, const double* data, double* re, double* im,
                                  double* work, double* block, const double* tw)
{
    forwardImpl<false>(layout, data, re, im, work, block, tw);
}

SIMD_CLONES void inverseTransform(const Layout& layout, double* data, const double* re, const double* im,
                                  double* work, double* block, const double* tw)
{
    inverseImpl<false>(layout, data, re, im, work, block, tw);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDE_TRANSFORMS 1
// The same with eight doubles per vector in the strided stages, for AVX-512 machines only.
__attribute__((target("arch=x86-64-v4"))) void forwardWide(const Layout& layout, const double* data,
                                                           double* re, double* im, double* work,
                                                           double* block, const double* tw)
{
    forwardImpl<true>(layout, data, re, im, work, block, tw);
}

__attribute__((target("arch=x86-64-v4"))) void inverseWide(const Layout& layout, double* data,
                                                           const double* re, const double* im, double* work,
                                                           double* block, const double* tw)
{
    inverseImpl<true>(layout, data, re, im, work, block, tw);
}

bool wideVectorsAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512cd");
}
#endif

// Cache lines are 64 bytes: the arrays start on a line, so that rows of eight doubles fill whole lines.
constexpr size_t lineDoubles = 8;

double* lineAligned(std::vector<double>& v)
{
    const auto address = reinterpret_cast<std::uintptr_t>(v.data());
    const size_t skip = (lineDoubles - (address / sizeof(double)) % lineDoubles) % lineDoubles;
    return v.data() + skip;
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
        plan.reset();
        release(workBuffer);
        release(blockBuffer);
        return;
    }

    plan = sharedPlan(newSize);
    setWideVectorsAllowed(wideVectorsAllowed);
    workBuffer.assign(plan->layout.workBufferSize() + lineDoubles, T(0));
    blockBuffer.assign(plan->layout.blockBufferSize() + lineDoubles, T(0));
}

template <typename T> void OouraFFT<T>::setWideVectorsAllowed(bool allowed)
{
    wideVectorsAllowed = allowed;
#ifdef WIDE_TRANSFORMS
    static const bool available = wideVectorsAvailable();
    wideVectors = allowed && available;
#endif
}

template <typename T> void OouraFFT<T>::fft(const T* data, T* re, T* im)
{
    if (size < 2)
        return;
#ifdef WIDE_TRANSFORMS
    if (wideVectors)
        return forwardWide(plan->layout, data, re, im, lineAligned(workBuffer), lineAligned(blockBuffer),
                           plan->twiddles.data());
#endif
    forwardTransform(plan->layout, data, re, im, lineAligned(workBuffer), lineAligned(blockBuffer),
                     plan->twiddles.data());
}

template <typename T> void OouraFFT<T>::ifft(T* data, const T* re, const T* im)
{
    if (size < 2)
        return;
#ifdef WIDE_TRANSFORMS
    if (wideVectors)
        return inverseWide(plan->layout, data, re, im, lineAligned(workBuffer), lineAligned(blockBuffer),
                           plan->twiddles.data());
#endif
    inverseTransform(plan->layout, data, re, im, lineAligned(workBuffer), lineAligned(blockBuffer),
                     plan->twiddles.data());
}

template class OouraFFT<double>;

} // namespace audiofft
