/*
 * Splits a position text into items ended by a comma, CR, LF or CR LF and notes for each its span,
 * its number of bars and where the first two stand. The text is walked in windows: a marking
 * function turns a window into bit masks, and the walk jumps from terminator to terminator in
 * them. Each window begins at the start of an item, so an item cut by the window's end is marked
 * again in the next one. A scan returns how many spans it filled and sets stop to the first place
 * it did not take, an item's start or the text's end.
 */
#include "ItemScan.h"

#include "ByteScan.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RELAYWATCH_ITEMSCAN_AVX2 1
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define RELAYWATCH_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define RELAYWATCH_ALWAYS_INLINE inline
#endif

namespace relaywatch {

namespace {

// Bytes looked at per pass: the marks of a window stay in the fastest cache.
constexpr std::size_t kWords = 512;
// 32768 bytes, so the two mask arrays on the stack in scanWith take 4 KiB each.
constexpr std::size_t kWindow = kWords * 64;

bool isItemEnd(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

// Marks the bytes of data[0, length): bit i of ends[i / 64] for a ",", CR or LF, of bars[i / 64]
// for a "|". The words from first on are marked here, the earlier ones by the caller.
void markBytes(const char* data, std::size_t length, std::size_t first, std::uint64_t* ends,
    std::uint64_t* bars)
{
    for (std::size_t w = first; w * 64 < length; ++w) {
        std::uint64_t endBits = 0;
        std::uint64_t barBits = 0;
        const std::size_t count = std::min<std::size_t>(64, length - w * 64);
        for (std::size_t i = 0; i < count; ++i) {
            const char c = data[w * 64 + i];
            endBits |= std::uint64_t { isItemEnd(c) } << i;
            barBits |= std::uint64_t { c == '|' } << i;
        }
        ends[w] = endBits;
        bars[w] = barBits;
    }
}

// Gives the bytewise marking the signature scanWith expects; with SSE2 nothing calls it, hence
// maybe_unused.
[[maybe_unused]] void markBytewise(
    const char* data, std::size_t length, std::uint64_t* ends, std::uint64_t* bars)
{
    markBytes(data, length, 0, ends, bars);
}

#if defined(__SSE2__)
void markSse2(const char* data, std::size_t length, std::uint64_t* ends, std::uint64_t* bars)
{
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i bar = _mm_set1_epi8('|');
    const std::size_t full = length / 64;
    for (std::size_t w = 0; w < full; ++w) {
        std::uint64_t endBits = 0;
        std::uint64_t barBits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i block
                = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + w * 64 + part * 16));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, cr)),
                _mm_cmpeq_epi8(block, lf));
            endBits |= std::uint64_t { static_cast<std::uint16_t>(_mm_movemask_epi8(hits)) }
                << (part * 16);
            barBits |= std::uint64_t {
                static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, bar)))
            } << (part * 16);
        }
        ends[w] = endBits;
        bars[w] = barBits;
    }
    markBytes(data, length, full, ends, bars);
}
#endif

#if RELAYWATCH_ITEMSCAN_AVX2
__attribute__((target("avx2"))) void markAvx2(
    const char* data, std::size_t length, std::uint64_t* ends, std::uint64_t* bars)
{
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i bar = _mm256_set1_epi8('|');
    const std::size_t full = length / 64;
    for (std::size_t w = 0; w < full; ++w) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + w * 64));
        const __m256i high
            = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + w * 64 + 32));
        const __m256i lowEnds = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(low, comma), _mm256_cmpeq_epi8(low, cr)),
            _mm256_cmpeq_epi8(low, lf));
        const __m256i highEnds = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(high, comma), _mm256_cmpeq_epi8(high, cr)),
            _mm256_cmpeq_epi8(high, lf));
        // movemask returns a signed int; uint32_t keeps a set bit 31 from spreading into the half
        // that belongs to highEnds.
        ends[w] = std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(lowEnds)) }
            | std::uint64_t { static_cast<std::uint32_t>(_mm256_movemask_epi8(highEnds)) } << 32;
        bars[w] = std::uint64_t { static_cast<std::uint32_t>(
                      _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, bar))) }
            | std::uint64_t {
                  static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, bar)))
              } << 32;
    }
    markBytes(data, length, full, ends, bars);
}
#endif

// Adds the bars marked in bits, which stand from base on, to found.
RELAYWATCH_ALWAYS_INLINE void addBars(ItemBars& found, std::uint64_t bits, std::size_t base)
{
    if (bits == 0)
        return;
    // The count still holds the bars of earlier words here: with none yet, bits 5 and 7 at base 64
    // become first 69 and second 71; with one already, 69 becomes second.
    if (found.count < 2) {
        std::uint64_t rest = bits;
        if (found.count == 0) {
            found.first = base + static_cast<std::size_t>(std::countr_zero(rest));
            rest &= rest - 1;
        }
        if (rest != 0)
            found.second = base + static_cast<std::size_t>(std::countr_zero(rest));
    }
    found.count += static_cast<std::size_t>(std::popcount(bits));
}

// Takes one item that does not fit a window, the slow way. Returns false when it is not taken.
bool takeLongItem(std::string_view text, std::size_t begin, ItemSpan& span)
{
    const std::size_t end = begin + findItemEnd(text.substr(begin));
    // Without a terminator the item is unfinished; a CR as the very last byte is refused as well,
    // which also makes text[end + 1] below a valid read.
    if (end == text.size() || (text[end] == '\r' && end + 1 == text.size()))
        return false;
    const std::size_t next = text[end] == '\r' && text[end + 1] == '\n' ? end + 2 : end + 1;
    span = { begin, end, next, summarizeBars(text.substr(begin, end - begin)) };
    return true;
}

using MarkFunction = void (*)(const char*, std::size_t, std::uint64_t*, std::uint64_t*);

// The walk over the marks. Inlined into each caller so that it is compiled with the caller's
// instruction set (popcount and trailing-zero count are single instructions where available).
template <MarkFunction Mark>
RELAYWATCH_ALWAYS_INLINE std::size_t scanWith(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    std::uint64_t ends[kWords];
    std::uint64_t bars[kWords];
    std::size_t count = 0;
    std::size_t pos = 0; // where the window starts: the start of an item
    while (count < maxSpans && pos < size) {
        const std::size_t length = std::min(size - pos, kWindow);
        // Only in the last window does a missing terminator mean an unfinished item; elsewhere the
        // item may go on in the next window.
        const bool lastWindow = pos + length == size;
        // Rounded up, and the limit for reading the masks: words beyond it were not written for
        // this window.
        const std::size_t words = (length + 63) / 64;
        Mark(data + pos, length, ends, bars);

        std::size_t at = 0; // start of the next item, from pos
        while (count < maxSpans && at < length) {
            // A quote counts only as the first byte of an item; the scan hands such an item back
            // through stop. Further in, it is an ordinary byte.
            if (data[pos + at] == '"') {
                stop = pos + at;
                return count;
            }
            std::size_t w = at / 64;
            // Hides the bits of items already taken in this word: with at 70, w is 1 and bits 0 to
            // 5 are cleared.
            const std::uint64_t from = ~std::uint64_t { 0 } << (at % 64);
            std::uint64_t endBits = ends[w] & from;
            std::uint64_t barBits = bars[w] & from;
            ItemBars found;
            // Passes over whole words without a terminator, collecting their bars on the way,
            // until one has a terminator or the window is used up.
            while (endBits == 0) {
                addBars(found, barBits, w * 64);
                if (++w == words)
                    break;
                endBits = ends[w];
                barBits = bars[w];
            }
            if (endBits == 0) {
                // No terminator in the window.
                if (lastWindow) {
                    stop = pos + at;
                    return count;
                }
                if (at > 0)
                    break; // the next window starts at this item
                // The item starts the window and still has no end in it, so it fills the whole
                // window and moving the window would not help.
                if (!takeLongItem(text, pos, spans[count])) {
                    stop = pos;
                    return count;
                }
                // This can lie far past the window; pos then follows it, and the marks of this
                // window are no longer used.
                at = spans[count++].next - pos;
                break;
            }
            const std::size_t endInWindow
                = w * 64 + static_cast<std::size_t>(std::countr_zero(endBits));
            // Keeps the bars below the terminator: at bit 3 the mask is 0b111, at bit 0 it is
            // empty.
            addBars(found, barBits & ((std::uint64_t { 1 } << (endInWindow % 64)) - 1), w * 64);
            const std::size_t end = pos + endInWindow;
            std::size_t next = end + 1;
            // The CR may be the window's last byte; the LF is therefore looked up in the text, and
            // next can lie one past the window, which ends the inner loop.
            if (data[end] == '\r') {
                if (end + 1 == size) {
                    stop = pos + at;
                    return count;
                }
                if (data[end + 1] == '\n')
                    next = end + 2;
            }
            // From window offsets to item offsets, as summarizeBars gives them; a bar that was not
            // found is left at its default.
            if (found.count >= 1)
                found.first -= at;
            if (found.count >= 2)
                found.second -= at;
            // In "A|1,B|2|3\r\nC" the first item ends at 3 with a bar at 1, the second runs from 4
            // to 9 with bars at 1 and 3 and next 11, and the scan stops at 11 because C has no
            // terminator.
            spans[count++] = { pos + at, end, next, found };
            at = next - pos;
        }
        pos += at;
    }
    stop = pos;
    return count;
}

#if RELAYWATCH_ITEMSCAN_AVX2
__attribute__((target("avx2,bmi,bmi2,popcnt"))) std::size_t scanItemsAvx2(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop)
{
    return scanWith<markAvx2>(text, spans, maxSpans, stop);
}

bool haveAvx2()
{
    __builtin_cpu_init();
    // Has to cover every feature named in the target list of scanItemsAvx2.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
        && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

} // namespace

ItemBars summarizeBars(std::string_view item) noexcept
{
    const FieldBars bars = findBars(item);
    ItemBars summary;
    summary.count = bars.count;
    if (bars.count >= 1)
        summary.first = bars.at[0];
    if (bars.count >= 2)
        summary.second = bars.at[1];
    return summary;
}

std::size_t scanItemsPortable(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept
{
#if defined(__SSE2__)
    return scanWith<markSse2>(text, spans, maxSpans, stop);
#else
    return scanWith<markBytewise>(text, spans, maxSpans, stop);
#endif
}

std::size_t scanItems(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept
{
#if RELAYWATCH_ITEMSCAN_AVX2
    static const bool avx2 = haveAvx2();
    if (avx2)
        return scanItemsAvx2(text, spans, maxSpans, stop);
#endif
    return scanItemsPortable(text, spans, maxSpans, stop);
}

std::size_t scanItemsBytewise(
    std::string_view text, ItemSpan* spans, std::size_t maxSpans, std::size_t& stop) noexcept
{
    const std::size_t size = text.size();
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < maxSpans && pos < size && text[pos] != '"') {
        std::size_t end = pos;
        while (end < size && !isItemEnd(text[end]))
            ++end;
        // The same two refusals as in takeLongItem; stop then points at the item's start.
        if (end == size || (text[end] == '\r' && end + 1 == size))
            break;
        const std::size_t next = text[end] == '\r' && text[end + 1] == '\n' ? end + 2 : end + 1;
        // An empty item, as between two commas, is taken with begin equal to end.
        spans[count++] = { pos, end, next, summarizeBars(text.substr(pos, end - pos)) };
        pos = next;
    }
    stop = pos;
    return count;
}

} // namespace relaywatch
