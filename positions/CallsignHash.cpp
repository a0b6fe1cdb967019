/*
 * Mixes a text into a 32-bit hash eight bytes at a time, starting from a constant combined with
 * the length. The two public functions must stay in step, because they have to give equal values
 * for equal texts. They differ in the tail: one copies just the remaining bytes into a zeroed
 * word, the other loads a full word and masks off what lies beyond the text.
 */
#include "CallsignHash.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

std::uint64_t step(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

std::uint32_t finish(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    hash *= 0xFF51AFD7ED558CCDull;
    return static_cast<std::uint32_t>(hash >> 32);
}

// The bytes of a word that belong to a tail of count bytes (1 to 8), wherever the machine puts
// the first byte of a word.
std::uint64_t keepBytes(std::uint64_t word, std::size_t count)
{
    // A shift by 64 bits would be undefined, so a full word skips the masks.
    if (count == 8)
        return word;
    if constexpr (std::endian::native == std::endian::little)
        return word & ((std::uint64_t { 1 } << (8 * count)) - 1);
    else
        return word & ~(~std::uint64_t { 0 } >> (8 * count));
}

} // namespace

std::uint32_t hashCallsign(std::string_view text) noexcept
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    // Exactly eight bytes are left for finish, so a non-empty text has a tail of 1 to 8.
    while (text.size() > 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data(), 8);
        hash = step(hash, word);
        text.remove_prefix(8);
    }
    std::uint64_t word = 0;
    if (!text.empty())
        std::memcpy(&word, text.data(), text.size());
    return finish(hash, word);
}

std::uint32_t hashCallsignInRecord(std::string_view text) noexcept
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    while (text.size() > 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data(), 8);
        hash = step(hash, word);
        text.remove_prefix(8);
    }
    std::uint64_t word;
    std::memcpy(&word, text.data(), 8);
    return finish(hash, text.empty() ? 0 : keepBytes(word, text.size()));
}
