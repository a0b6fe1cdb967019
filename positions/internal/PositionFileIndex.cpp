#include "positions/internal/PositionFileIndex.h"

#include "positions/internal/CallsignHash.h"
#include "positions/internal/RecordAtOffset.h"
#include "positions/internal/ShapedRecordScan.h"

#include <algorithm>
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

class PositionFileIndex::Builder : public ShapedRecordSink {
public:
    explicit Builder(PositionFileIndex& index)
        : m_index(index)
    {
    }

    void add(const ShapedRecord* records, std::size_t count) override
    {
        const std::size_t first = m_index.m_hashes.size();
        m_index.m_hashes.resize(first + count);
        m_index.m_offsets.resize(first + count);
        std::uint32_t* hashes = m_index.m_hashes.data() + first;
        std::uint32_t* offsets = m_index.m_offsets.data() + first;
        for (std::size_t i = 0; i < count; ++i) {
            const ShapedRecord& found = records[i];
            const auto high = static_cast<std::uint32_t>(found.offset >> 32);
            if (high != m_high) {
                m_index.m_highOffsets.emplace_back(first + i, high);
                m_high = high;
            }
            hashes[i] = found.hash;
            offsets[i] = static_cast<std::uint32_t>(found.offset);
            if (!found.hashKnown)
                m_index.m_unhashed.push_back(first + i);
        }
    }

private:
    PositionFileIndex& m_index;
    std::uint32_t m_high = 0;
};

void PositionFileIndex::clear() noexcept
{
    m_complete = true;
    m_hashes.clear();
    m_offsets.clear();
    m_highOffsets.clear();
    m_unhashed.clear();
}

void PositionFileIndex::build(PositionFileStream* file, PositionFileKind kind)
{
    clear();
    m_kind = kind;
    if (!file) {
        m_complete = false;
        return;
    }
    Builder builder(*this);
    m_complete = scanShapedRecords(*file, kind, builder);
}

std::uint64_t PositionFileIndex::offsetOf(std::size_t record) const
{
    std::uint64_t high = 0;
    const auto change = std::upper_bound(m_highOffsets.begin(), m_highOffsets.end(), record,
        [](std::size_t at, const auto& entry) { return at < entry.first; });
    if (change != m_highOffsets.begin())
        high = std::prev(change)->second;
    return high << 32 | m_offsets[record];
}

PositionFileAnswer PositionFileIndex::find(std::string_view name, const Reopen& reopen) const
{
    const PositionFileAnswer failed { PositionFileAnswer::Outcome::Failed, {}, {} };
    const std::uint32_t hash = hashCallsign(name);
    std::unique_ptr<PositionFileStream> file;
    bool opened = false;
    // Candidates in file order: records whose hash matches, and those without a hash.
    std::size_t byHash = findHash(m_hashes, 0, hash);
    auto unhashed = m_unhashed.begin();
    for (;;) {
        const std::size_t next = unhashed == m_unhashed.end() ? m_hashes.size() : *unhashed;
        const std::size_t record = std::min(byHash, next);
        if (record == m_hashes.size())
            break;
        if (record == byHash)
            byHash = findHash(m_hashes, byHash + 1, hash);
        if (record == next)
            ++unhashed;
        if (!opened) {
            file = reopen();
            opened = true;
        }
        if (!file)
            return failed;
        RecordReadBack read = readRecordAt(*file, offsetOf(record), m_kind);
        if (read.outcome == RecordReadBack::Outcome::Failed)
            return failed;
        if (read.outcome == RecordReadBack::Outcome::Read && read.fields.callsign == name)
            return { PositionFileAnswer::Outcome::Found, std::move(read.fields.latitude),
                std::move(read.fields.longitude) };
    }
    return { m_complete ? PositionFileAnswer::Outcome::NotFound
                        : PositionFileAnswer::Outcome::Failed,
        {}, {} };
}

} // namespace relaywatch
