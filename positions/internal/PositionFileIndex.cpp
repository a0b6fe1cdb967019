#include "positions/internal/PositionFileIndex.h"

#include "positions/internal/CallsignHash.h"
#include "positions/internal/RecordAtOffset.h"
#include "positions/internal/ShapedRecordScan.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

namespace relaywatch {

namespace {

// About this many records share a bucket: a probe compares a few hashes, and the bucket starts
// cost about a byte a record.
constexpr std::size_t kRecordsPerBucket = 4;

} // namespace

class PositionFileIndex::Builder : public ShapedRecordSink {
public:
    explicit Builder(PositionFileIndex& index)
        : m_index(index)
    {
    }

    void add(const ShapedRecord* records, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i) {
            const ShapedRecord& found = records[i];
            if (!found.hashKnown) {
                m_index.m_unhashed.push_back(found.offset);
                continue;
            }
            hashes.push_back(found.hash);
            offsets.push_back(found.offset);
        }
    }

    // In file order, until arranged.
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint64_t> offsets;

private:
    PositionFileIndex& m_index;
};

void PositionFileIndex::clear() noexcept
{
    m_complete = true;
    m_hashes.clear();
    m_offsets.clear();
    m_highOffsets.clear();
    m_bucketStarts.clear();
    m_bucketBits = 0;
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
    arrange(builder.hashes, builder.offsets);
}

std::size_t PositionFileIndex::bucketOf(std::uint32_t hash) const noexcept
{
    return m_bucketBits == 0 ? 0 : hash >> (32 - m_bucketBits);
}

void PositionFileIndex::arrange(
    const std::vector<std::uint32_t>& hashes, const std::vector<std::uint64_t>& offsets)
{
    const std::size_t count = hashes.size();
    // A count sort by bucket: stable, so each bucket keeps its records in file order.
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(1, count / kRecordsPerBucket));
    m_bucketBits = std::countr_zero(buckets);
    m_bucketStarts.assign(buckets + 1, 0);
    for (const std::uint32_t hash : hashes)
        ++m_bucketStarts[bucketOf(hash) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        m_bucketStarts[b + 1] += m_bucketStarts[b];

    const bool wide
        = !offsets.empty() && offsets.back() > std::numeric_limits<std::uint32_t>::max();
    m_hashes.resize(count);
    m_offsets.resize(count);
    if (wide)
        m_highOffsets.resize(count);
    std::vector<std::uint32_t> next(m_bucketStarts.begin(), m_bucketStarts.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = next[bucketOf(hashes[i])]++;
        m_hashes[at] = hashes[i];
        m_offsets[at] = static_cast<std::uint32_t>(offsets[i]);
        if (wide)
            m_highOffsets[at] = static_cast<std::uint32_t>(offsets[i] >> 32);
    }
}

std::uint64_t PositionFileIndex::offsetOf(std::size_t at) const
{
    const std::uint64_t high = m_highOffsets.empty() ? 0 : m_highOffsets[at];
    return high << 32 | m_offsets[at];
}

PositionFileAnswer PositionFileIndex::find(std::string_view name, const Reopen& reopen) const
{
    const PositionFileAnswer failed { PositionFileAnswer::Outcome::Failed, {}, {} };
    const std::uint32_t hash = hashCallsign(name);
    std::unique_ptr<PositionFileStream> file;
    bool opened = false;
    // Candidates in file order: the bucket's records whose hash matches, and those without a
    // hash, merged by where they stand in the file.
    std::size_t at = 0;
    std::size_t end = 0;
    if (!m_bucketStarts.empty()) {
        const std::size_t bucket = bucketOf(hash);
        at = m_bucketStarts[bucket];
        end = m_bucketStarts[bucket + 1];
    }
    const auto nextMatch = [&](std::size_t from) {
        while (from < end && m_hashes[from] != hash)
            ++from;
        return from;
    };
    at = nextMatch(at);
    auto unhashed = m_unhashed.begin();
    for (;;) {
        const bool hashed = at < end;
        const bool other = unhashed != m_unhashed.end();
        if (!hashed && !other)
            break;
        std::uint64_t offset = 0;
        if (hashed && (!other || offsetOf(at) < *unhashed)) {
            offset = offsetOf(at);
            at = nextMatch(at + 1);
        } else {
            offset = *unhashed++;
        }
        if (!opened) {
            file = reopen();
            opened = true;
        }
        if (!file)
            return failed;
        RecordReadBack read = readRecordAt(*file, offset, m_kind);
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
