#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace relaywatch {

// A text of at most kShortKeyMax bytes (call signs, relay names) as two zero-padded words and
// its length: lookups compare it in three steps and hash it without a byte loop.
inline constexpr std::size_t kShortKeyMax = 16;

struct ShortKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::uint32_t length = 0;

    friend bool operator==(const ShortKey&, const ShortKey&) = default;
};

// REQUIRES: text.size() <= kShortKeyMax.
inline ShortKey shortKeyOf(std::string_view text) noexcept
{
    // Overlapping loads instead of a byte loop: every byte is read from inside the text, and a
    // byte that two loads share lands on the same place in both.
    const auto load64 = [](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    const auto load32 = [](const char* at) -> std::uint64_t {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        return word;
    };
    const auto byteAt
        = [](const char* at) -> std::uint64_t { return static_cast<unsigned char>(*at); };
    const char* p = text.data();
    const std::size_t n = text.size();
    ShortKey key;
    key.length = static_cast<std::uint32_t>(n);
    if (n >= 8) {
        key.low = load64(p);
        if (n > 8)
            key.high = load64(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        key.low = load32(p) | load32(p + n - 4) << (8 * (n - 4));
    } else if (n > 0) {
        key.low
            = byteAt(p) | byteAt(p + n / 2) << (8 * (n / 2)) | byteAt(p + n - 1) << (8 * (n - 1));
    }
    return key;
}

// A hash of key whose high bits are the best mixed: take a table's place from them.
inline std::uint64_t shortKeyHash(const ShortKey& key) noexcept
{
    std::uint64_t h = (key.high + key.length) * 0x9E3779B97F4A7C15ull;
    h = (h ^ key.low) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
    return h * 0xC4CEB9FE1A85EC53ull;
}

} // namespace relaywatch
