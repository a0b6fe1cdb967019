#include "PositionFileIndex.h"

#include "CallsignHash.h"
#include "PositionRecordReader.h"
#include "StationRecord.h"

#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace relaywatch {

namespace {

// The first position from start on where hashes holds hash, or hashes.size().
std::size_t findHash(
    const std::vector<std::uint32_t>& hashes, std::size_t start, std::uint32_t hash)
{
    const std::uint32_t* data = hashes.data();
    const std::size_t size = hashes.size();
    std::size_t at = start;
#if defined(__SSE2__)
    // Sixteen hashes per step; most steps find nothing.
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(hash));
    for (; at + 16 <= size; at += 16) {
        const __m128i* block = reinterpret_cast<const __m128i*>(data + at);
        const __m128i hits
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(block), wanted),
                               _mm_cmpeq_epi32(_mm_loadu_si128(block + 1), wanted)),
                _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(block + 2), wanted),
                    _mm_cmpeq_epi32(_mm_loadu_si128(block + 3), wanted)));
        if (_mm_movemask_epi8(hits) != 0)
            break;
    }
#endif
    for (; at < size; ++at)
        if (data[at] == hash)
            return at;
    return size;
}

} // namespace

void PositionFileIndex::clear() noexcept
{
    m_complete = true;
    m_hashes.clear();
    m_records.clear();
}

void PositionFileIndex::build(std::string_view bytes, bool complete, PositionFileKind kind)
{
    clear();
    m_kind = kind;
    m_complete = complete;
    // A usable record takes at least ten bytes; real ones take several times that.
    m_hashes.reserve(bytes.size() / 40 + 16);
    m_records.reserve(bytes.size() / 40 + 16);
    PositionRecordReader reader;
    const bool out = kind == PositionFileKind::StnposOut;
    reader.readAll(bytes, complete, [&](std::string_view record, const ItemBars& bars) {
        const std::optional<std::string_view> callsign
            = out ? stnposOutCallsign(record, bars) : stnposAliCallsign(record, bars);
        if (!callsign)
            return;
        m_hashes.push_back(hashCallsignInRecord(*callsign));
        m_records.push_back(record);
    });
}

PositionFileAnswer PositionFileIndex::find(std::string_view name) const
{
    const std::uint32_t hash = hashCallsign(name);
    for (std::size_t at = findHash(m_hashes, 0, hash); at < m_hashes.size();
         at = findHash(m_hashes, at + 1, hash)) {
        const std::optional<StationRecord> fields = m_kind == PositionFileKind::StnposOut
            ? readStnposOutRecord(m_records[at])
            : readStnposAliRecord(m_records[at]);
        if (fields && fields->callsign == name)
            return { PositionFileAnswer::Outcome::Found, std::string(fields->latitude),
                std::string(fields->longitude) };
    }
    return { m_complete ? PositionFileAnswer::Outcome::NotFound
                        : PositionFileAnswer::Outcome::Failed,
        {}, {} };
}

} // namespace relaywatch
