/*
 * Finds the bytes that structure a position text and the places where a pattern occurs in it. A
 * pattern search passes through one shared wrapper, which deals with the special cases, hands the
 * rest of the text to a block search and finishes the last starts with std::string_view::find. The
 * two public pattern searches differ only in the block search they pass in: one may pick AVX2 at
 * run time, the other keeps to what was fixed at compile time. Blocks and the candidates within
 * them are visited in ascending order, which makes the first match found the earliest one.
 */
#include "positions/internal/ByteScan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RELAYWATCH_BYTESCAN_AVX2 1
#include <immintrin.h>
#endif

namespace relaywatch {

namespace {

// The searches below look for places where the pattern's first and its last byte both stand
// and compare the pattern whole only there. Each takes the starts it can test in full blocks and
// returns the first match among them, or sets done to the first start it did not test.
// REQUIRES: 1 <= pattern.size() <= text.size().

bool matchesAt(const char* data, std::string_view pattern, std::size_t at)
{
    return std::memcmp(data + at, pattern.data(), pattern.size()) == 0;
}

#if defined(__SSE2__)
std::size_t findTextSse2(std::string_view text, std::string_view pattern, std::size_t& done)
{
    const char* data = text.data();
    const std::size_t last = pattern.size() - 1;
    // Number of places where the pattern can begin: a text of 100 and a pattern of 6 give 95, of
    // which the loop tests 80 and sets done to 80.
    const std::size_t starts = text.size() - last;
    const __m128i first = _mm_set1_epi8(pattern.front());
    const __m128i final = _mm_set1_epi8(pattern.back());
    std::size_t at = 0;
    // The bound also covers the tails: at + 16 <= starts means at + last + 16 <= text.size().
    for (; at + 16 <= starts; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + last));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, final))));
        // Takes the set bits from the lowest up; mask & (mask - 1) clears the lowest one, so
        // 0b10100 gives 2, then 4.
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(mask));
            if (matchesAt(data, pattern, candidate))
                return candidate;
        }
    }
    done = at;
    return std::string_view::npos;
}
#endif

#if RELAYWATCH_BYTESCAN_AVX2
// Bit i set where the first byte is at data[i] and the last at data[i + last], for 32 places.
__attribute__((target("avx2"))) inline std::uint64_t candidatesAvx2(
    const char* data, std::size_t last, __m256i first, __m256i final)
{
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i tails = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + last));
    // Passing through uint32_t keeps a match at place 31 from being sign-extended into the upper
    // half, which the caller fills with the next 32 places.
    return std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(heads, first), _mm256_cmpeq_epi8(tails, final)))) };
}

__attribute__((target("avx2,bmi"))) std::size_t findTextAvx2(
    std::string_view text, std::string_view pattern, std::size_t& done)
{
    const char* data = text.data();
    const std::size_t last = pattern.size() - 1;
    const std::size_t starts = text.size() - last;
    const __m256i first = _mm256_set1_epi8(pattern.front());
    const __m256i final = _mm256_set1_epi8(pattern.back());
    std::size_t at = 0;
    // 64 starts a step: most steps find no candidate at all.
    for (; at + 64 <= starts; at += 64) {
        std::uint64_t mask = candidatesAvx2(data + at, last, first, final)
            | candidatesAvx2(data + at + 32, last, first, final) << 32;
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(mask));
            if (matchesAt(data, pattern, candidate))
                return candidate;
        }
    }
    done = at;
    return std::string_view::npos;
}

// Both features are tested because findTextAvx2 is compiled for both; running it without them
// could end in an illegal instruction.
bool haveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
#endif

std::size_t findTextPortableBlocks(
    std::string_view text, std::string_view pattern, std::size_t& done)
{
#if defined(__SSE2__)
    return findTextSse2(text, pattern, done);
#else
    // No block was tested, so the caller searches from the first start.
    done = 0;
    return std::string_view::npos;
#endif
}

std::size_t findTextBlocks(std::string_view text, std::string_view pattern, std::size_t& done)
{
#if RELAYWATCH_BYTESCAN_AVX2
    static const bool avx2 = haveAvx2();
    if (avx2)
        return findTextAvx2(text, pattern, done);
#endif
    return findTextPortableBlocks(text, pattern, done);
}

using FindBlocks = std::size_t (*)(std::string_view, std::string_view, std::size_t&);

std::size_t findTextWith(
    FindBlocks findBlocks, std::string_view text, std::string_view pattern, std::size_t from)
{
    // Has to come before substr, which throws for a start past the end; the callers are noexcept.
    if (from > text.size())
        return std::string_view::npos;
    // The block searches take the pattern's last byte, so an empty pattern must not reach them.
    if (pattern.empty())
        return from;
    const std::string_view rest = text.substr(from);
    if (pattern.size() > rest.size())
        return std::string_view::npos;
    std::size_t done = 0;
    std::size_t found = findBlocks(rest, pattern, done);
    if (found == std::string_view::npos)
        found = rest.find(pattern, done); // the last few starts
    // found counts from the start of rest, so from is added back, but not to npos, which would
    // wrap around.
    return found == std::string_view::npos ? found : from + found;
}

} // namespace

std::size_t findItemEnd(std::string_view text) noexcept
{
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, cr)),
                _mm_cmpeq_epi8(block, lf));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0)
            return at + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    // Finishes the fewer than 16 bytes left by the blocks, or the whole text without SSE2.
    for (; at < size; ++at)
        if (isItemEnd(data[at]))
            return at;
    return size;
}

FieldBars findBars(std::string_view text) noexcept
{
    FieldBars bars;
    for (std::size_t at = text.find('|'); at != std::string_view::npos;
         at = text.find('|', at + 1)) {
        // Past kMax only the count goes on: a text with 8 bars gives count 8 and the first 6
        // positions.
        if (bars.count < FieldBars::kMax)
            bars.at[bars.count] = at;
        ++bars.count;
    }
    return bars;
}

std::size_t findText(std::string_view text, std::string_view pattern, std::size_t from) noexcept
{
    return findTextWith(findTextBlocks, text, pattern, from);
}

std::size_t findTextPortable(
    std::string_view text, std::string_view pattern, std::size_t from) noexcept
{
    return findTextWith(findTextPortableBlocks, text, pattern, from);
}

} // namespace relaywatch
