#include "ByteScan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace relaywatch {

namespace {

bool isItemEnd(char c)
{
    return c == ',' || c == '\r' || c == '\n';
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
        if (bars.count < FieldBars::kMax)
            bars.at[bars.count] = at;
        ++bars.count;
    }
    return bars;
}

} // namespace relaywatch
