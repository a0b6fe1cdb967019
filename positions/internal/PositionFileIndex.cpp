/*
 * Indexes the records of a position file by call sign hash, and answers a name by reading back
 * only the records that could match. build empties the index, lets Builder append what
 * scanShapedRecords delivers, then has chain link the records into buckets once their number is
 * known. The vectors filled by Builder are parallel: a record's number is its position in them and
 * also its rank in the file. find depends on that numbering to try candidates in file order, so
 * that the first matching record wins.
 */
#include "positions/internal/PositionFileIndex.h"

#include "positions/internal/CallsignHash.h"
#include "positions/internal/RecordAtOffset.h"
#include "positions/internal/ShapedRecordScan.h"

#include <algorithm>
#include <bit>
#include <string>

namespace relaywatch {

namespace {

// About this many records share a bucket: a probe walks a few records, and the bucket heads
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
        const std::size_t first = m_index.m_hashes.size();
        m_index.m_hashes.resize(first + count);
        m_index.m_offsets.resize(first + count);
        std::uint32_t* hashes = m_index.m_hashes.data() + first;
        std::uint32_t* offsets = m_index.m_offsets.data() + first;
        for (std::size_t i = 0; i < count; ++i) {
            const ShapedRecord& found = records[i];
            const auto high = static_cast<std::uint32_t>(found.offset >> 32);
            if (high != m_high) {
                // Only a change of the high half is noted. If record 500 is the first at or past 4
                // GiB, say at offset 0x100000010, the pair (500, 1) is added here and 0x10 goes
                // into m_offsets.
                m_index.m_highOffsets.emplace_back(first + i, high);
                m_high = high;
            }
            hashes[i] = found.hash;
            offsets[i] = static_cast<std::uint32_t>(found.offset);
            // The record keeps its slot in m_hashes so that the numbering stays aligned, but that
            // value must not be used for matching.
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
    m_bucketFirst.clear();
    m_next.clear();
    m_bucketBits = 0;
}

void PositionFileIndex::build(PositionFileStream* file, PositionFileKind kind)
{
    clear();
    m_kind = kind;
    if (!file) {
        // With no records and m_complete false, find answers Failed for every name.
        m_complete = false;
        return;
    }
    Builder builder(*this);
    m_complete = scanShapedRecords(*file, kind, builder);
    chain();
}

std::size_t PositionFileIndex::bucketOf(std::uint32_t hash) const noexcept
{
    // A shift by all 32 bits is undefined, so a single bucket needs its own case. With 3 bits,
    // hash 0xA0000000 is shifted by 29 and lands in bucket 5.
    return m_bucketBits == 0 ? 0 : hash >> (32 - m_bucketBits);
}

void PositionFileIndex::chain()
{
    // Records are numbered in 32 bits, kEnd being none of them: a file of more (over 36 GB)
    // is indexed as far as that goes, as a file that failed there would be.
    if (m_hashes.size() >= kEnd) {
        m_hashes.resize(kEnd - 1);
        m_offsets.resize(kEnd - 1);
        std::erase_if(m_unhashed, [](std::size_t record) { return record >= kEnd - 1; });
        m_complete = false;
    }
    const std::size_t count = m_hashes.size();
    // A power of two, so that the top bits of a hash select a bucket: 100 records give 25, rounded
    // up to 32 buckets and 5 bits. Fewer than 8 records share one bucket.
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(1, count / kRecordsPerBucket));
    m_bucketBits = std::countr_zero(buckets);
    m_bucketFirst.assign(buckets, kEnd);
    m_next.resize(m_hashes.size());
    // From the last record to the first, each put in front of its bucket's chain: the chains
    // then run in file order.
    auto unhashed = m_unhashed.rbegin();
    for (std::size_t record = m_hashes.size(); record-- > 0;) {
        // m_unhashed ascends, so walking it backwards keeps step with this loop. Its records stay
        // out of the chains because find takes them from their own list.
        if (unhashed != m_unhashed.rend() && *unhashed == record) {
            ++unhashed;
            m_next[record] = kEnd;
            continue;
        }
        std::uint32_t& first = m_bucketFirst[bucketOf(m_hashes[record])];
        // If records 2, 5 and 9 share a bucket, 9 is linked to kEnd, then 5 to 9, then 2 to 5, and
        // the head ends as 2.
        m_next[record] = first;
        first = static_cast<std::uint32_t>(record);
    }
}

std::uint64_t PositionFileIndex::offsetOf(std::size_t record) const
{
    std::uint64_t high = 0;
    // Finds the first change after this record; the entry before it applies. With the single entry
    // (500, 1), record 499 gets high half 0 and record 500 gets 1.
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
    // Candidates in file order: the bucket's records whose hash matches, merged with those
    // without a hash.
    const auto nextMatch = [&](std::uint32_t record) {
        while (record != kEnd && m_hashes[record] != hash)
            record = m_next[record];
        return record;
    };
    // m_bucketFirst is empty after clear() or a build without a file, and even bucket 0 cannot be
    // read then.
    std::uint32_t byHash = m_bucketFirst.empty() ? kEnd : nextMatch(m_bucketFirst[bucketOf(hash)]);
    auto unhashed = m_unhashed.begin();
    for (;;) {
        const std::size_t other = unhashed == m_unhashed.end() ? kEnd : *unhashed;
        // kEnd is greater than any record number, so a list that has run out loses to the other,
        // and the minimum is kEnd only when both have.
        const std::size_t record = std::min<std::size_t>(byHash, other);
        if (record == kEnd)
            break;
        if (record == byHash)
            byHash = nextMatch(m_next[byHash]);
        else
            ++unhashed;
        // Opening waits for the first candidate, so a name without one costs no file access.
        if (!opened) {
            file = reopen();
            opened = true;
        }
        if (!file)
            return failed;
        RecordReadBack read = readRecordAt(*file, offsetOf(record), m_kind);
        // Going on to later candidates could return a record that is not the first one naming the
        // station.
        if (read.outcome == RecordReadBack::Outcome::Failed)
            return failed;
        // Different call signs can share a hash, so the text read back decides; a mismatch moves
        // on to the next candidate.
        if (read.outcome == RecordReadBack::Outcome::Read && read.fields.callsign == name)
            return { PositionFileAnswer::Outcome::Found, std::move(read.fields.latitude),
                std::move(read.fields.longitude) };
    }
    return { m_complete ? PositionFileAnswer::Outcome::NotFound
                        : PositionFileAnswer::Outcome::Failed,
        {}, {} };
}

} // namespace relaywatch
