#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace relaywatch {

// A 32-bit hash of a call sign for the position file index. Equal texts hash equal; the index
// compares the texts themselves after the hash. Defined here so that the index build, which
// hashes every record of a file, can inline it.

namespace callsign_hash {

inline std::uint64_t step(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

inline std::uint32_t finish(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    hash *= 0xFF51AFD7ED558CCDull;
    return static_cast<std::uint32_t>(hash >> 32);
}

// The bytes of a word that belong to a tail of count bytes (1 to 8), wherever the machine puts
// the first byte of a word.
inline std::uint64_t keepBytes(std::uint64_t word, std::size_t count)
{
    if (count == 8)
        return word;
    if constexpr (std::endian::native == std::endian::little)
        return word & ((std::uint64_t { 1 } << (8 * count)) - 1);
    else
        return word & ~(~std::uint64_t { 0 } >> (8 * count));
}

// Hashes the whole 8-byte words of text, leaving its last 1 to 8 bytes (none if empty) in
// text for the caller to read.
inline std::uint64_t hashLeadingWords(std::string_view& text)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    while (text.size() > 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data(), 8);
        hash = step(hash, word);
        text.remove_prefix(8);
    }
    return hash;
}

} // namespace callsign_hash

inline std::uint32_t hashCallsign(std::string_view text) noexcept
{
    const std::uint64_t hash = callsign_hash::hashLeadingWords(text);
    std::uint64_t word = 0;
    if (!text.empty())
        std::memcpy(&word, text.data(), text.size());
    return callsign_hash::finish(hash, word);
}

// The same value, read faster: it may read up to 8 bytes past the end of text.
// REQUIRES: the 8 bytes after text are readable (true for the call sign of any record that
// has a position file's shape, which at least eight "|" follow).
inline std::uint32_t hashCallsignInRecord(std::string_view text) noexcept
{
    const std::uint64_t hash = callsign_hash::hashLeadingWords(text);
    std::uint64_t word;
    std::memcpy(&word, text.data(), 8);
    return callsign_hash::finish(
        hash, text.empty() ? 0 : callsign_hash::keepBytes(word, text.size()));
}

} // namespace relaywatch
