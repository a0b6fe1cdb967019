#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace relaywatch {

// A fast hash of a short byte string (call signs, relay names), eight bytes at a time. Not for
// anything an adversary could exploit beyond slowing a lookup down.
inline std::uint64_t hashBytes(std::string_view text) noexcept
{
    std::uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < text.size(); ++k)
        tail |= std::uint64_t { static_cast<unsigned char>(text[i + k]) } << (8 * k);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return h;
}

} // namespace relaywatch
