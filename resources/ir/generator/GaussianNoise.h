#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace corvalune::ir
{

// Standard normal numbers that are the same on every platform: the 64-bit Mersenne
// Twister is fully specified, std::normal_distribution is not.
class GaussianNoise
{
public:
    explicit GaussianNoise(uint64_t seed) : engine(seed) {}

    double next()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        // Box-Muller on two uniforms in (0, 1].
        const double u1 = nextUniform(), u2 = nextUniform();
        const double radius = std::sqrt(-2.0 * std::log(u1));
        constexpr double twoPi = 6.28318530717958647692;
        spare = radius * std::sin(twoPi * u2);
        hasSpare = true;
        return radius * std::cos(twoPi * u2);
    }

    double nextUniform() { return (double(engine() >> 11) + 1.0) * 0x1.0p-53; }

private:
    std::mt19937_64 engine;
    double spare = 0.0;
    bool hasSpare = false;
};

inline uint64_t makeSeed(int chamberIndex, uint64_t purpose)
{
    // Distinct, well-mixed seeds per chamber and per use.
    uint64_t x =
        0x436f7276616c756eULL ^ (uint64_t(chamberIndex + 1) * 0x9E3779B97F4A7C15ULL) ^ (purpose << 32);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return x;
}

} // namespace corvalune::ir
