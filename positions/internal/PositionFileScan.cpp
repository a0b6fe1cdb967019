/*
 * Looks up one call sign by reading the file from its start and testing record after record until
 * one names it. ChunkedRecords turns reads of any length into whole records: it buffers bytes in
 * m_pending, passes the unused part to PositionRecordReader and reads more when asked.
 * scanPositionFile gives each record to namesStation and, once they run out, asks failed() whether
 * the cause was the end or an error.
 */
#include "positions/internal/PositionFileScan.h"

#include "positions/internal/PositionRecordReader.h"
#include "positions/internal/StationRecord.h"

#include <memory>
#include <optional>
#include <string>

namespace relaywatch {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Feeds a file to the record reader a chunk at a time.
class ChunkedRecords {
public:
    explicit ChunkedRecords(PositionFileStream& file)
        : m_file(file)
    {
    }

    // The next record, valid until the next call; nullopt at the end or on a failure.
    std::optional<std::string_view> next()
    {
        for (;;) {
            // Taken anew each round, because readMore changes m_pending and can move its storage.
            const std::string_view data = std::string_view(m_pending).substr(m_used);
            const PositionRecordReader::Result result = m_reader.next(data, m_atEnd);
            switch (result.step) {
            case PositionRecordReader::Step::Record:
                // The bytes are only counted here and erased in readMore, so a record pointing
                // into m_pending is not shifted while the caller uses it.
                m_used += result.used;
                return result.record;
            case PositionRecordReader::Step::End:
                return std::nullopt;
            case PositionRecordReader::Step::NeedMore:
                if (!readMore())
                    return std::nullopt;
                break;
            }
        }
    }

    bool failed() const { return m_failed; }

private:
    bool readMore()
    {
        // Keeps the start of an unfinished record: with 65536 bytes held and 65500 used, the last
        // 36 move to the front and the new piece follows them.
        m_pending.erase(0, m_used);
        m_used = 0;
        // Through a piece of its own: a file that hands out little at a time costs no more.
        if (!m_piece)
            m_piece = std::make_unique_for_overwrite<char[]>(kChunk);
        const std::optional<std::size_t> count = m_file.read(m_piece.get(), kChunk);
        m_pending.append(m_piece.get(), count.value_or(0));
        if (!count) {
            m_failed = true;
            return false;
        }
        // A read of zero bytes marks the end but still returns true, so the reader is called once
        // more knowing that no more bytes follow.
        m_atEnd = *count == 0;
        return true;
    }

    PositionFileStream& m_file;
    PositionRecordReader m_reader;
    std::string m_pending;
    std::unique_ptr<char[]> m_piece;
    std::size_t m_used = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

bool namesStation(
    PositionFileKind kind, std::string_view record, std::string_view name, StationRecord& fields)
{
    std::optional<StationRecord> read;
    // An empty name is found at position 0 of any record, so every record is split then.
    if (kind == PositionFileKind::StnposOut) {
        // Saves the split of records that cannot match.
        if (record.find(name) == std::string_view::npos)
            return false;
        read = readStnposOutRecord(record);
    } else {
        read = readStnposAliRecord(record);
    }
    // The whole call sign must match: a record for "AB12" passes the quick test for "AB1" and is
    // turned down here. fields is left untouched unless the record matches.
    if (!read || read->callsign != name)
        return false;
    fields = *read;
    return true;
}

} // namespace

PositionFileAnswer scanPositionFile(
    PositionFileStream& file, PositionFileKind kind, std::string_view name)
{
    ChunkedRecords records(file);
    while (const std::optional<std::string_view> record = records.next()) {
        StationRecord fields;
        // The texts are copied into the answer because the record does not outlive the next call
        // or the reader itself.
        if (namesStation(kind, *record, name, fields))
            return { PositionFileAnswer::Outcome::Found, std::string(fields.latitude),
                std::string(fields.longitude) };
    }
    return { records.failed() ? PositionFileAnswer::Outcome::Failed
                              : PositionFileAnswer::Outcome::NotFound,
        {}, {} };
}

} // namespace relaywatch
