// Any bytes as a position file, read in pieces of any size and perhaps failing part-way: the
// index and the byte search (where it answers) must answer every name as a plain scan does, the
// index also when the record that answers is read back in other pieces; the scans with and without
// the instructions chosen at run time must agree; and the conversions must return one of their
// values.
#include "positions/PositionText.h"
#include "positions/internal/PositionFileIndex.h"
#include "positions/internal/PositionFileScan.h"
#include "positions/internal/PositionFileSearch.h"
#include "positions/internal/PositionRecordReader.h"
#include "positions/internal/ShapedRecordScan.h"
#include "positions/internal/StationRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// The file's bytes handed out in small pieces, failing at failAt when given.
class MemoryStream : public PositionFileStream {
public:
    MemoryStream(std::string_view bytes, std::optional<std::size_t> failAt, std::size_t piece)
        : m_bytes(bytes)
        , m_failAt(failAt)
        , m_piece(piece)
    {
    }

    std::optional<std::size_t> read(char* buffer, std::size_t size) override
    {
        const std::size_t limit = m_failAt ? *m_failAt : m_bytes.size();
        if (m_at >= limit)
            return m_failAt ? std::nullopt : std::optional<std::size_t>(0);
        const std::size_t count = std::min({ size, m_piece, limit - m_at });
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }

    bool seek(std::uint64_t offset) override
    {
        m_at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, m_bytes.size()));
        return true;
    }

private:
    std::string_view m_bytes;
    std::optional<std::size_t> m_failAt;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The call signs the file's own records carry, plus a few that match little or nothing.
std::vector<std::string> namesIn(std::string_view file, PositionFileKind kind)
{
    std::vector<std::string> names = { "", " ", "N0CALL" };
    PositionRecordReader reader;
    std::size_t at = 0;
    while (names.size() < 24) {
        const PositionRecordReader::Result result = reader.next(file.substr(at), true);
        if (result.step != PositionRecordReader::Step::Record)
            break;
        at += result.used;
        const auto fields = kind == PositionFileKind::StnposOut
            ? readStnposOutRecord(result.record)
            : readStnposAliRecord(result.record);
        if (fields)
            names.emplace_back(fields->callsign);
    }
    return names;
}

class Collect : public ShapedRecordSink {
public:
    void add(const ShapedRecord* records, std::size_t count) override
    {
        found.insert(found.end(), records, records + count);
    }
    std::vector<ShapedRecord> found;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const PositionFileKind kind
        = data[0] & 1 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
    const bool fails = data[0] & 2;
    const std::size_t piece = 1 + data[1] % 64;
    const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t failAt = fails ? (data[0] >> 2) * file.size() / 63 : file.size();

    const std::optional<std::size_t> failing
        = fails ? std::optional<std::size_t>(failAt) : std::nullopt;
    PositionFileIndex index;
    MemoryStream read(file, failing, piece);
    index.build(&read, kind);
    const PositionFileIndex::Reopen reopen
        = [&] { return std::make_unique<MemoryStream>(file, failing, 1 + piece % 7); };
    for (const std::string& name : namesIn(file, kind)) {
        MemoryStream stream(file, failing, piece);
        const PositionFileAnswer scanned = scanPositionFile(stream, kind, name);
        check(index.find(name, reopen) == scanned);
        if (!name.empty()) {
            MemoryStream searched(file, failing, 1 + (piece * 3) % 64);
            const std::optional<PositionFileAnswer> answer
                = searchPositionFile(searched, kind, name);
            check(!answer || *answer == scanned);
        }
    }

    MemoryStream fast(file, failing, piece);
    MemoryStream portable(file, failing, 1 + (piece * 7) % 64);
    Collect fastFound, portableFound;
    check(scanShapedRecords(fast, kind, fastFound)
        == scanShapedRecordsPortable(portable, kind, portableFound));
    check(fastFound.found == portableFound.found);

    const std::string text(file.substr(0, 24));
    for (const bool latitude : { true, false }) {
        const double value = convertRXLatORLonToDecimal(text, latitude);
        check(std::isfinite(value));
        check(value == static_cast<double>(static_cast<float>(value)));
    }
    return 0;
}
