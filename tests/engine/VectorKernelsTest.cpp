/*
 * Unit tests check the vector kernels against plain scalar arithmetic: element sums including
 * aliased output, complex multiply-accumulate in its pointer and SplitComplex forms, the Buffer
 * and SplitComplex storage rules, and the chunked sums of products against repeated plain
 * multiply-accumulates. Each kernel test loops over lengths or sizes that reach empty input,
 * remainders and multi-step paths. Outputs are pre-filled with sentinel values, so a write past
 * the end, or an accumulation where an overwrite is expected, shows up. SpectrumSets builds the
 * same spectra in plain and chunked form, so the two paths can be compared bin by bin.
 */
#include "engine/VectorKernels.h"
#include "engine/ChunkedSpectra.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using fftfalter::Buffer;
using fftfalter::SplitComplex;

// Returns n evenly spaced values, e.g. ramp(3, 0.5, 1.25) gives 0.5, 1.75, 3.0; the distinct
// values make a skipped or misplaced element change the result.
std::vector<double> ramp(size_t n, double start, double step)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + step * double(i);
    return v;
}

// Lengths that exercise the empty loop, the remainders and more than one vector step.
const size_t kernelLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 65, 1025};

// Sum must write exactly len elements and give the same result when the output is the same array
// as either input.
TEST(VectorKernels, SumIncludingInPlace)
{
    for (size_t len : kernelLengths)
    {
        const auto a = ramp(len, 0.5, 1.25), b = ramp(len, -3.0, 0.75);
        // The extra slot holding 99.0 sits just past len as a guard; exact equality is used
        // because each element is one addition, done the same way in the reference.
        std::vector<double> result(len + 1, 99.0);
        fftfalter::Sum(result.data(), a.data(), b.data(), len);
        for (size_t i = 0; i < len; ++i)
            ASSERT_EQ(result[i], a[i] + b[i]) << "len=" << len << " i=" << i;
        EXPECT_EQ(result[len], 99.0) << "len=" << len << ": wrote past the end";

        // Output aliased to the first input, then to the second: a kernel that reads after it
        // writes would fail here.
        auto intoA = a;
        fftfalter::Sum(intoA.data(), intoA.data(), b.data(), len);
        auto intoB = b;
        fftfalter::Sum(intoB.data(), a.data(), intoB.data(), len);
        for (size_t i = 0; i < len; ++i)
        {
            ASSERT_EQ(intoA[i], a[i] + b[i]) << "result is a, len=" << len << " i=" << i;
            ASSERT_EQ(intoB[i], a[i] + b[i]) << "result is b, len=" << len << " i=" << i;
        }
    }
}

// The pointer and SplitComplex forms must agree exactly, while swapping the operands is compared
// only within a tolerance, allowing the products to round differently.
TEST(VectorKernels, ComplexMultiplyAccumulateBothForms)
{
    for (size_t len : kernelLengths)
    {
        SplitComplex a(len), b(len), raw(len), split(len), swapped(len);
        for (size_t i = 0; i < len; ++i)
        {
            a.re[i] = 0.5 + double(i);
            a.im[i] = -0.25 * double(i);
            b.re[i] = 2.0 - double(i) * 0.5;
            b.im[i] = 1.5 + double(i);
            // The result arrays start nonzero, so accumulation is told apart from overwriting.
            raw.re[i] = split.re[i] = swapped.re[i] = 10.0 + double(i);
            raw.im[i] = split.im[i] = swapped.im[i] = -7.0;
        }
        std::vector<double> guard(2, 42.0);
        fftfalter::ComplexMultiplyAccumulate(raw.re.data(), raw.im.data(), a.re.data(), a.im.data(),
                                             b.re.data(), b.im.data(), len);
        fftfalter::ComplexMultiplyAccumulate(split, a, b);
        fftfalter::ComplexMultiplyAccumulate(swapped, b, a);
        for (size_t i = 0; i < len; ++i)
        {
            // Reference complex product added to the start values; at i = 1, a = 1.5 - 0.25i and b
            // = 1.5 + 2.5i give re = 11 + 2.25 + 0.625 = 13.875 and im = -7 + 3.75 - 0.375 =
            // -3.625.
            const double re = 10.0 + double(i) + a.re[i] * b.re[i] - a.im[i] * b.im[i];
            const double im = -7.0 + a.re[i] * b.im[i] + a.im[i] * b.re[i];
            ASSERT_NEAR(raw.re[i], re, 1e-12) << "pointer form, len=" << len << " i=" << i;
            ASSERT_NEAR(raw.im[i], im, 1e-12) << "pointer form, len=" << len << " i=" << i;
            ASSERT_EQ(split.re[i], raw.re[i]) << "SplitComplex form, len=" << len << " i=" << i;
            ASSERT_EQ(split.im[i], raw.im[i]) << "SplitComplex form, len=" << len << " i=" << i;
            ASSERT_NEAR(swapped.re[i], raw.re[i], 1e-12) << "operands swapped, len=" << len << " i=" << i;
            ASSERT_NEAR(swapped.im[i], raw.im[i], 1e-12) << "operands swapped, len=" << len << " i=" << i;
        }
    }
}

// The SplitComplex form handles only as many elements as its shortest operand: with sizes 8, 8 and
// 3, bins 0 to 2 become 0 + 1·2 = 2 and bins 3 to 7 keep their zero.
TEST(VectorKernels, MultiplyAccumulateStaysWithinTheShortestVector)
{
    SplitComplex result(8), a(8), shorter(3);
    for (size_t i = 0; i < 8; ++i)
        a.re[i] = 1.0;
    for (size_t i = 0; i < 3; ++i)
        shorter.re[i] = 2.0;
    fftfalter::ComplexMultiplyAccumulate(result, a, shorter);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(result.re[i], i < 3 ? 2.0 : 0.0) << "i=" << i;
}

// A new Buffer is zero-filled; resize to the same count keeps the allocation but clears it; swap
// exchanges pointers and sizes; copyFrom stops at the shorter buffer.
TEST(Buffers, ResizeZeroFillsSwapExchangesCopyIsBounded)
{
    Buffer<double> buffer(5);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer[i], 0.0);
    for (size_t i = 0; i < 5; ++i)
        buffer[i] = double(i + 1);
    const double* before = buffer.data();
    buffer.resize(5);
    EXPECT_EQ(buffer.data(), before) << "resizing to the same count keeps the array";
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer[i], 0.0) << "resizing to the same count must clear, i=" << i;

    Buffer<double> other(3);
    other[0] = 7.0;
    const double* otherData = other.data();
    buffer.swap(other);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(other.size(), 5u);
    EXPECT_EQ(buffer.data(), otherData) << "swap exchanges pointers, no copy";
    EXPECT_EQ(buffer[0], 7.0);

    // Copying from a shorter buffer must not read past its end.
    Buffer<double> longer(6);
    for (size_t i = 0; i < 6; ++i)
        longer[i] = -1.0;
    longer.copyFrom(buffer);
    EXPECT_EQ(longer[0], 7.0);
    // Elements past the three-element source end up 0 rather than keeping their -1, so copyFrom
    // zeroes what it cannot copy.
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(longer[i], 0.0) << "i=" << i;

    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    // Resizing an emptied buffer to zero allocates nothing.
    buffer.resize(0);
    EXPECT_EQ(buffer.data(), nullptr);

    SplitComplex spectrum(4);
    spectrum.re[2] = 3.0;
    spectrum.im[3] = 4.0;
    // SplitComplex::resize clears both halves even when the size does not change.
    spectrum.resize(4);
    EXPECT_EQ(spectrum.size, 4u);
    EXPECT_EQ(spectrum.re[2], 0.0);
    EXPECT_EQ(spectrum.im[3], 0.0);
}

} // namespace

namespace
{
// Two sets of `count` spectra of bins + 1 values with distinct contents (real at DC and Nyquist), each
// both plain and chunked.
struct SpectrumSets
{
    // Plain spectra, one heap object per index p, matching chunkedA and chunkedB entry for entry.
    std::vector<std::unique_ptr<SplitComplex>> a, b;
    fftfalter::ChunkedSpectra chunkedA, chunkedB;

    // Imaginary parts at bin 0 and bin bins are forced to zero, and the values depend on both p
    // and i, so pairing the wrong spectra or bins changes the sums.
    SpectrumSets(size_t count, size_t bins)
    {
        chunkedA.resize(count, bins);
        chunkedB.resize(count, bins);
        for (size_t p = 0; p < count; ++p)
        {
            a.push_back(std::make_unique<SplitComplex>(bins + 1));
            b.push_back(std::make_unique<SplitComplex>(bins + 1));
            for (size_t i = 0; i <= bins; ++i)
            {
                const bool real = i == 0 || i == bins;
                a[p]->re[i] = std::sin(double(i + 3 * p));
                a[p]->im[i] = real ? 0.0 : std::cos(double(2 * i + p));
                b[p]->re[i] = 0.5 - double(p) + 0.01 * double(i);
                b[p]->im[i] = real ? 0.0 : std::sin(0.1 * double(i * p + 1));
            }
            // store is called only after spectrum p is filled, so the chunked set is given its
            // final values.
            chunkedA.store(p, a[p]->re.data(), a[p]->im.data());
            chunkedB.store(p, b[p]->re.data(), b[p]->im.data());
        }
    }
};

// The partition sum over chunked spectra against the plain multiply-accumulate, pair by pair:
// short spectra (one partly used chunk), long ones, and a run of b that wraps around its end.
TEST(VectorKernels, ChunkedSumOfProductsAndAddProduct)
{
    // Sizes run from a single bin to many thousands, and every start of the b run is tried,
    // including those that wrap past count.
    for (size_t bins : {1u, 2u, 4u, 8u, 64u, 1024u, 8192u})
        for (size_t count : {1u, 2u, 5u})
            for (size_t bFirst = 0; bFirst < count; ++bFirst)
            {
                // With count 5 and bFirst 3, aFirst is 1 and terms is 4, pairing a1·b3, a2·b4,
                // a3·b0 and a4·b1; with count 1 the single term is a0·b0.
                const size_t aFirst = count > 1 ? 1 : 0;
                const size_t terms = count - aFirst;
                const SpectrumSets sets(count, bins);
                // Binds the struct's four members in their declaration order.
                const auto& [a, b, chunkedA, chunkedB] = sets;
                SplitComplex expected(bins + 1), sum(bins + 1);
                for (size_t i = 0; i <= bins; ++i)
                    sum.re[i] = sum.im[i] = 1234.0; // overwritten, not accumulated
                for (size_t j = 0; j < terms; ++j)
                    fftfalter::ComplexMultiplyAccumulate(expected, *a[aFirst + j], *b[(bFirst + j) % count]);
                // Without the slice and accumulate arguments, sumOfProducts is expected to
                // overwrite sum, as the 1234 fill shows.
                fftfalter::ChunkedSpectra::sumOfProducts(chunkedA, aFirst, chunkedB, bFirst, terms,
                                                         sum.re.data(), sum.im.data());
                const std::string where = "bins " + std::to_string(bins) + ", count " +
                                          std::to_string(count) + ", b from " + std::to_string(bFirst);
                for (size_t i = 0; i <= bins; ++i)
                {
                    ASSERT_NEAR(sum.re[i], expected.re[i], 1e-13) << where << ", bin " << i;
                    ASSERT_NEAR(sum.im[i], expected.im[i], 1e-13) << where << ", bin " << i;
                }

                // AddProduct writes sum + a0·b0 into a separate array; it must run before the
                // in-place multiply-accumulate below changes sum.
                SplitComplex added(bins + 1);
                fftfalter::AddProduct(added.re.data(), added.im.data(), sum.re.data(), sum.im.data(),
                                      a[0]->re.data(), a[0]->im.data(), b[0]->re.data(), b[0]->im.data(),
                                      bins + 1);
                fftfalter::ComplexMultiplyAccumulate(sum, *a[0], *b[0]);
                for (size_t i = 0; i <= bins; ++i)
                {
                    ASSERT_NEAR(added.re[i], sum.re[i], 1e-13) << "AddProduct, " << where << ", bin " << i;
                    ASSERT_NEAR(added.im[i], sum.im[i], 1e-13) << "AddProduct, " << where << ", bin " << i;
                }
            }
}

// The group of sums formed in one pass, each against its own plain multiply-accumulate: sum k pairs
// a[aFirst + j + k] with b[bFirst + j] and stops where a ends. Then the single sum added to what is
// there. Both computed whole and in slices of one chunk; short and long spectra, every start of a
// and of b, wrapping runs of b.
TEST(VectorKernels, ChunkedSumOfProductGroupsAndAddedProducts)
{
    // Number of sums one sumOfProductGroups call produces; each gets its own output pointers.
    constexpr size_t sums = fftfalter::chunkedProductGroupSize;
    for (size_t bins : {1u, 8u, 64u, 1024u})
        for (size_t count : {1u, 3u, 6u, 9u})
            for (size_t aFirst = 0; aFirst < count; ++aFirst)
                for (size_t bFirst = 0; bFirst < count; ++bFirst)
                    for (size_t sliceChunks : {size_t(1), size_t(1) << 20})
                    {
                        const size_t terms = count - aFirst;
                        const SpectrumSets sets(count, bins);
                        const auto& [a, b, chunkedA, chunkedB] = sets;
                        const std::string where =
                            "bins " + std::to_string(bins) + ", count " + std::to_string(count) +
                            ", a from " + std::to_string(aFirst) + ", b from " + std::to_string(bFirst) +
                            ", slices of " + std::to_string(sliceChunks);
                        // The last slice's end c + sliceChunks can pass chunks, so the kernels are
                        // expected to accept an end beyond the chunk count.
                        const size_t chunks = chunkedA.getChunkCount();

                        std::vector<std::unique_ptr<SplitComplex>> expected, result;
                        std::array<double*, sums> re{}, im{};
                        for (size_t k = 0; k < sums; ++k)
                        {
                            expected.push_back(std::make_unique<SplitComplex>(bins + 1));
                            result.push_back(std::make_unique<SplitComplex>(bins + 1));
                            for (size_t i = 0; i <= bins; ++i)
                                result[k]->re[i] = result[k]->im[i] = 1234.0; // overwritten
                            // Sum k stops once its a index reaches count: with count 6, aFirst 4,
                            // bFirst 5, sum 0 is a4·b5 + a5·b0, sum 1 is a5·b5, and any sum 2 has
                            // no terms and must come out as zeros, not 1234.
                            for (size_t j = 0; j < terms && aFirst + j + k < count; ++j)
                                fftfalter::ComplexMultiplyAccumulate(*expected[k], *a[aFirst + j + k],
                                                                     *b[(bFirst + j) % count]);
                            re[k] = result[k]->re.data();
                            im[k] = result[k]->im.data();
                        }
                        // Each call fills only chunks c up to c + sliceChunks, so slicing must
                        // give the same result as one whole call.
                        for (size_t c = 0; c < chunks; c += sliceChunks)
                            fftfalter::ChunkedSpectra::sumOfProductGroups(chunkedA, aFirst, chunkedB, bFirst,
                                                                          terms, re.data(), im.data(), c,
                                                                          c + sliceChunks);
                        for (size_t k = 0; k < sums; ++k)
                            for (size_t i = 0; i <= bins; ++i)
                            {
                                ASSERT_NEAR(result[k]->re[i], expected[k]->re[i], 1e-12)
                                    << where << ", sum " << k << ", bin " << i;
                                ASSERT_NEAR(result[k]->im[i], expected[k]->im[i], 1e-12)
                                    << where << ", sum " << k << ", bin " << i;
                            }

                        // added starts nonzero, with zero imaginary parts at the ends, so the
                        // trailing true argument must add to existing contents rather than
                        // overwrite them.
                        SplitComplex added(bins + 1), addedExpected(bins + 1);
                        for (size_t i = 0; i <= bins; ++i)
                        {
                            added.re[i] = addedExpected.re[i] = 0.25 * double(i);
                            added.im[i] = addedExpected.im[i] = i == 0 || i == bins ? 0.0 : -0.5 * double(i);
                        }
                        for (size_t j = 0; j < terms; ++j)
                            fftfalter::ComplexMultiplyAccumulate(addedExpected, *a[aFirst + j],
                                                                 *b[(bFirst + j) % count]);
                        // Sliced calls with accumulation on: each slice adds into its own chunks
                        // only, so every bin is added to exactly once.
                        for (size_t c = 0; c < chunks; c += sliceChunks)
                            fftfalter::ChunkedSpectra::sumOfProducts(chunkedA, aFirst, chunkedB, bFirst,
                                                                     terms, added.re.data(), added.im.data(),
                                                                     c, c + sliceChunks, true);
                        for (size_t i = 0; i <= bins; ++i)
                        {
                            ASSERT_NEAR(added.re[i], addedExpected.re[i], 1e-12)
                                << where << ", added, bin " << i;
                            ASSERT_NEAR(added.im[i], addedExpected.im[i], 1e-12)
                                << where << ", added, bin " << i;
                        }
                    }
}
} // namespace
