/*
 * Turns up to 64 words of 64 bytes each into bit masks of item ends, bars and quotes. The entry
 * point asks the processor once whether it has AVX2 and takes the 32-byte path or the one fixed at
 * compile time, SSE2 or plain bytes. The vector paths handle only the full words and leave the
 * rest to the bytewise loop, whose result they have to match. Words wholly past the length are not
 * written and keep what they held before, so a reader has to stop at the word that holds the last
 * byte.
 */
#include "positions/internal/ByteMarks.h"

#include "positions/internal/ByteScan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RELAYWATCH_BYTEMARKS_AVX2 1
#include <immintrin.h>
#endif

namespace relaywatch {

namespace {

// Marks the words from first on of data[0, length), a byte at a time.
void markWordsBytewise(const char* data, std::size_t length, std::size_t first, ByteMarks& marks)
{
    for (std::size_t w = first; w * 64 < length; ++w) {
        std::uint64_t ends = 0, bars = 0, quotes = 0;
        // The last word may be short: for length 100, word 1 takes 36 bytes and its bits 36 to 63
        // stay 0.
        const std::size_t count = std::min<std::size_t>(64, length - w * 64);
        for (std::size_t i = 0; i < count; ++i) {
            const char c = data[w * 64 + i];
            // Widened to 64 bits before the shift, since i goes up to 63.
            ends |= std::uint64_t { isItemEnd(c) } << i;
            bars |= std::uint64_t { c == '|' } << i;
            quotes |= std::uint64_t { c == '"' } << i;
        }
        marks.ends[w] = ends;
        marks.bars[w] = bars;
        marks.quotes[w] = quotes;
    }
}

#if defined(__SSE2__)
void markSse2(const char* data, std::size_t length, ByteMarks& marks)
{
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i bar = _mm_set1_epi8('|');
    const __m128i quote = _mm_set1_epi8('"');
    // Rounds down, so that no 16-byte load reads past data + length.
    const std::size_t full = length / 64;
    for (std::size_t w = 0; w < full; ++w) {
        std::uint64_t ends = 0, bars = 0, quotes = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i block
                = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + w * 64 + part * 16));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, cr)),
                _mm_cmpeq_epi8(block, lf));
            const auto bits = [](__m128i found) {
                // The mask has to be 64 bits wide before the caller shifts it by up to 48.
                return std::uint64_t { static_cast<std::uint16_t>(_mm_movemask_epi8(found)) };
            };
            ends |= bits(hits) << (part * 16);
            bars |= bits(_mm_cmpeq_epi8(block, bar)) << (part * 16);
            quotes |= bits(_mm_cmpeq_epi8(block, quote)) << (part * 16);
        }
        marks.ends[w] = ends;
        marks.bars[w] = bars;
        marks.quotes[w] = quotes;
    }
    markWordsBytewise(data, length, full, marks);
}
#endif

void markPortable(const char* data, std::size_t length, ByteMarks& marks)
{
#if defined(__SSE2__)
    markSse2(data, length, marks);
#else
    markWordsBytewise(data, length, 0, marks);
#endif
}

#if RELAYWATCH_BYTEMARKS_AVX2
__attribute__((target("avx2"))) void markAvx2(
    const char* data, std::size_t length, ByteMarks& marks)
{
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i bar = _mm256_set1_epi8('|');
    const __m256i quote = _mm256_set1_epi8('"');
    const std::size_t full = length / 64;
    // The lambda is a function of its own, so it repeats the target attribute to be allowed the
    // AVX2 intrinsics.
    const auto bits = [](__m256i low, __m256i high) __attribute__((target("avx2")))
    {
        // The step through uint32_t matters: movemask returns an int, negative when byte 31
        // matches, and widening that directly would set the 32 upper bits too.
        return std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) }
        | std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(high)) } << 32;
    };
    for (std::size_t w = 0; w < full; ++w) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + w * 64));
        const __m256i high
            = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + w * 64 + 32));
        const auto ends = [&](__m256i block) __attribute__((target("avx2")))
        {
            return _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(block, comma), _mm256_cmpeq_epi8(block, cr)),
                _mm256_cmpeq_epi8(block, lf));
        };
        marks.ends[w] = bits(ends(low), ends(high));
        marks.bars[w] = bits(_mm256_cmpeq_epi8(low, bar), _mm256_cmpeq_epi8(high, bar));
        marks.quotes[w] = bits(_mm256_cmpeq_epi8(low, quote), _mm256_cmpeq_epi8(high, quote));
    }
    markWordsBytewise(data, length, full, marks);
}
#endif

#if RELAYWATCH_BYTEMARKS_AVX2
bool haveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

void markBytes(const char* data, std::size_t length, ByteMarks& marks) noexcept
{
#if RELAYWATCH_BYTEMARKS_AVX2
    // A function-local static is initialised once, even with several threads calling, so later
    // calls only test a flag.
    static const bool avx2 = haveAvx2();
    if (avx2) {
        markAvx2(data, length, marks);
        return;
    }
#endif
    markPortable(data, length, marks);
}

void markBytesPortable(const char* data, std::size_t length, ByteMarks& marks) noexcept
{
    markPortable(data, length, marks);
}

} // namespace relaywatch
