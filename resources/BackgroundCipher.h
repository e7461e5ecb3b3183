#pragma once

#include <cstddef>
#include <cstdint>

// The background artwork is stored enciphered: each byte is XORed with the low byte of
// an xorshift32 stream seeded with "Corv". The same call enciphers and deciphers.
namespace artwork
{
constexpr std::uint32_t backgroundCipherSeed = 0x436f7276u;

inline void applyBackgroundCipher(std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t state = backgroundCipherSeed;
    for (std::size_t i = 0; i < count; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] ^= static_cast<std::uint8_t>(state & 0xffu);
    }
}
} // namespace artwork
