#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace relaywatch {

// Byte searches eight bytes at a time for the short texts of the intake path and the line
// split, where a library call per search costs more than the bytes.

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

inline std::uint64_t loadWord(const char* at) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// The top bit of each byte of word that equals c, and no other bit.
inline std::uint64_t bytesEqual(std::uint64_t word, char c) noexcept
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    // A byte's top bit ends up set only when all eight of its bits were zero.
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The top bit of each byte of word below limit (at most 0x80), and no other bit.
inline std::uint64_t bytesBelow(std::uint64_t word, unsigned char limit) noexcept
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    // A byte below the limit does not carry into bit 7 when (0x80 - limit) is added to its low
    // seven bits, and its own bit 7 is clear.
    return ~(((word & kLow7) + kOnes * (0x80u - limit)) | word) & ~kLow7;
}

// The place of the first byte of the lowest set top bit of mask. REQUIRES: mask != 0.
inline int firstByteOf(std::uint64_t mask) noexcept
{
    return std::countr_zero(mask) >> 3;
}

// The first c in [from, end), or end. Reads nothing outside [begin, end).
// REQUIRES: begin <= from <= end.
inline const char* findByte(const char* begin, const char* from, const char* end, char c) noexcept
{
    for (; end - from >= 8; from += 8) {
        if (const auto mask = bytesEqual(loadWord(from), c))
            return from + firstByteOf(mask);
    }
    if (from == end)
        return end;
    if (end - begin >= 8) {
        // The last eight bytes of the text, shifted so that from's byte comes first.
        const auto left = static_cast<int>(end - from);
        const auto mask = bytesEqual(loadWord(end - 8), c) >> (8 * (8 - left));
        return mask != 0 ? from + firstByteOf(mask) : end;
    }
    while (from != end && *from != c)
        ++from;
    return from;
}

} // namespace relaywatch
