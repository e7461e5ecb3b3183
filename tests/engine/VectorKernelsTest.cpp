#include "engine/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using fftfalter::Buffer;
using fftfalter::SplitComplex;

std::vector<double> ramp(size_t n, double start, double step)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = start + step * double(i);
    return v;
}

// Lengths that exercise the empty loop, the remainders and more than one vector step.
const size_t kernelLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 65, 1025};

TEST(VectorKernels, SumIncludingInPlace)
{
    for (size_t len : kernelLengths)
    {
        const auto a = ramp(len, 0.5, 1.25), b = ramp(len, -3.0, 0.75);
        std::vector<double> result(len + 1, 99.0);
        fftfalter::Sum(result.data(), a.data(), b.data(), len);
        for (size_t i = 0; i < len; ++i)
            ASSERT_EQ(result[i], a[i] + b[i]) << "len=" << len << " i=" << i;
        EXPECT_EQ(result[len], 99.0) << "len=" << len << ": wrote past the end";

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
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(longer[i], 0.0) << "i=" << i;

    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.resize(0);
    EXPECT_EQ(buffer.data(), nullptr);

    SplitComplex spectrum(4);
    spectrum.re[2] = 3.0;
    spectrum.im[3] = 4.0;
    spectrum.resize(4);
    EXPECT_EQ(spectrum.size, 4u);
    EXPECT_EQ(spectrum.re[2], 0.0);
    EXPECT_EQ(spectrum.im[3], 0.0);
}

} // namespace

namespace
{
// The spectrum kernels against the plain per-pair multiply-accumulate, for both of their paths
// (short spectra summed in registers, long ones streamed block by block).
TEST(VectorKernels, SumOfProductsAndAddProduct)
{
    for (size_t len : {1u, 2u, 5u, 65u, 513u, 2049u, 8193u})
        for (size_t count : {0u, 1u, 3u, 7u})
        {
            std::vector<std::unique_ptr<SplitComplex>> a, b;
            std::vector<const double*> aRe, aIm, bRe, bIm;
            for (size_t p = 0; p < count; ++p)
            {
                a.push_back(std::make_unique<SplitComplex>(len));
                b.push_back(std::make_unique<SplitComplex>(len));
                for (size_t i = 0; i < len; ++i)
                {
                    a[p]->re[i] = std::sin(double(i + 3 * p));
                    a[p]->im[i] = std::cos(double(2 * i + p));
                    b[p]->re[i] = 0.5 - double(p);
                    b[p]->im[i] = std::sin(0.1 * double(i * p));
                }
                aRe.push_back(a[p]->re.data());
                aIm.push_back(a[p]->im.data());
                bRe.push_back(b[p]->re.data());
                bIm.push_back(b[p]->im.data());
            }
            SplitComplex expected(len), sum(len);
            for (size_t i = 0; i < len; ++i)
                sum.re[i] = sum.im[i] = 1234.0; // overwritten, not accumulated
            for (size_t p = 0; p < count; ++p)
                fftfalter::ComplexMultiplyAccumulate(expected, *a[p], *b[p]);
            fftfalter::SumOfProducts(sum.re.data(), sum.im.data(), aRe.data(), aIm.data(), bRe.data(),
                                     bIm.data(), count, len);
            for (size_t i = 0; i < len; ++i)
            {
                ASSERT_NEAR(sum.re[i], expected.re[i], 1e-13)
                    << "len " << len << ", count " << count << ", i " << i;
                ASSERT_NEAR(sum.im[i], expected.im[i], 1e-13)
                    << "len " << len << ", count " << count << ", i " << i;
            }
            if (count == 0)
                continue;
            SplitComplex added(len);
            fftfalter::AddProduct(added.re.data(), added.im.data(), sum.re.data(), sum.im.data(), aRe[0],
                                  aIm[0], bRe[0], bIm[0], len);
            fftfalter::ComplexMultiplyAccumulate(sum, *a[0], *b[0]);
            for (size_t i = 0; i < len; ++i)
            {
                ASSERT_NEAR(added.re[i], sum.re[i], 1e-13) << "AddProduct, len " << len << ", i " << i;
                ASSERT_NEAR(added.im[i], sum.im[i], 1e-13) << "AddProduct, len " << len << ", i " << i;
            }
        }
}
} // namespace
