#pragma once

#include <cstddef>
#include <cstring>

// Four or eight doubles handled as one value. On x86-64 the hot functions are compiled three times:
// for AVX-512 machines, for AVX2 with FMA, and for the baseline (where a four-double value is a pair
// of SSE2 registers); the loader picks one. Eight doubles fill one AVX-512 register and take two or
// four registers elsewhere.
// The helpers are always inlined into those functions, so the wider vectors never cross a call
// boundary, which is what GCC's -Wpsabi note is about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#define SIMD_INLINE inline __attribute__((always_inline))
// A lambda's body is a function of its own: inlined, it is compiled for the caller's instructions.
#define SIMD_LAMBDA __attribute__((always_inline))

// The clones' ifunc resolvers run before ThreadSanitizer's runtime is set up and crash
// the process at load time, so sanitizer builds use the default version only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define SIMD_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define SIMD_CLONES
#endif

namespace simd
{

typedef double V4 __attribute__((vector_size(32)));
// Eight doubles: one AVX-512 register, for the stages that run only where AVX-512 is present.
typedef double V8 __attribute__((vector_size(64)));

template <typename V> inline constexpr size_t lanes = sizeof(V) / sizeof(double);

template <typename V> SIMD_INLINE V loadAs(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> SIMD_INLINE V broadcastAs(double x)
{
    return V{} + x;
}

SIMD_INLINE void store(double* p, const V8& v)
{
    std::memcpy(p, &v, sizeof v);
}

SIMD_INLINE V4 load(const double* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

SIMD_INLINE void store(double* p, const V4& v)
{
    std::memcpy(p, &v, sizeof v);
}

SIMD_INLINE V4 broadcast(double x)
{
    return V4{x, x, x, x};
}

// (a0, b0, a2, b2)
SIMD_INLINE V4 interleaveLow(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 0, 4, 2, 6);
}
// (a1, b1, a3, b3)
SIMD_INLINE V4 interleaveHigh(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 1, 5, 3, 7);
}
// (a0, a1, b0, b1)
SIMD_INLINE V4 lowHalves(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 0, 1, 4, 5);
}
// (a2, a3, b2, b3)
SIMD_INLINE V4 highHalves(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 2, 3, 6, 7);
}
// (a0, a2, b0, b2)
SIMD_INLINE V4 evenLanes(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 0, 2, 4, 6);
}
// (a1, a3, b1, b3)
SIMD_INLINE V4 oddLanes(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 1, 3, 5, 7);
}
// The even and the odd lanes of a followed by b, as in V4's evenLanes and oddLanes.
SIMD_INLINE V8 evenLanes(const V8& a, const V8& b)
{
    return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
}
SIMD_INLINE V8 oddLanes(const V8& a, const V8& b)
{
    return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}
// (a0, b0, a1, b1, ...) over the first and over the second half of the lanes.
SIMD_INLINE V4 zipLow(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
}
SIMD_INLINE V4 zipHigh(const V4& a, const V4& b)
{
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
}
SIMD_INLINE V8 zipLow(const V8& a, const V8& b)
{
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
SIMD_INLINE V8 zipHigh(const V8& a, const V8& b)
{
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
// (a3, a2, a1, a0)
SIMD_INLINE V4 reverse(const V4& a)
{
    return __builtin_shufflevector(a, a, 3, 2, 1, 0);
}

// In-register transpose of a 4 x 4 block held as four row vectors.
SIMD_INLINE void transpose(V4& r0, V4& r1, V4& r2, V4& r3)
{
    const V4 lo01 = simd::interleaveLow(r0, r1), hi01 = simd::interleaveHigh(r0, r1);
    const V4 lo23 = simd::interleaveLow(r2, r3), hi23 = simd::interleaveHigh(r2, r3);
    r0 = simd::lowHalves(lo01, lo23);
    r1 = simd::lowHalves(hi01, hi23);
    r2 = simd::highHalves(lo01, lo23);
    r3 = simd::highHalves(hi01, hi23);
}

} // namespace simd
