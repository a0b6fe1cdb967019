// Any bytes as a position file: the index (and, without quotes, the direct search) must answer
// every name as a plain scan does, the three item scans must agree, and the conversions must
// return one of their values.
#include "ItemScan.h"
#include "PositionFileIndex.h"
#include "PositionFileScan.h"
#include "PositionRecordReader.h"
#include "PositionText.h"
#include "StationRecord.h"
#include "UnquotedFileSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
        if (m_at == limit && m_failAt)
            return std::nullopt;
        const std::size_t count = std::min({ size, m_piece, limit - m_at });
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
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

    PositionFileIndex index;
    const std::string_view read = file.substr(0, failAt);
    index.build(read, !fails, kind);
    const bool unquoted = read.find('"') == std::string_view::npos;
    for (const std::string& name : namesIn(file, kind)) {
        MemoryStream stream(file, fails ? std::optional<std::size_t>(failAt) : std::nullopt, piece);
        const PositionFileAnswer scanned = scanPositionFile(stream, kind, name);
        check(index.find(name) == scanned);
        if (unquoted && !name.empty())
            check(searchUnquotedFile(read, !fails, kind, name) == scanned);
    }

    std::vector<ItemSpan> fast(32), portable(32), bytewise(32);
    std::size_t stops[3];
    const std::size_t count = scanItemsBytewise(file, bytewise.data(), 32, stops[2]);
    check(scanItems(file, fast.data(), 32, stops[0]) == count);
    check(scanItemsPortable(file, portable.data(), 32, stops[1]) == count);
    check(stops[0] == stops[2] && stops[1] == stops[2]);
    check(std::equal(fast.begin(), fast.begin() + count, bytewise.begin()));
    check(std::equal(portable.begin(), portable.begin() + count, bytewise.begin()));

    const std::string text(file.substr(0, 24));
    for (const bool latitude : { true, false }) {
        const double value = convertRXLatORLonToDecimal(text, latitude);
        check(std::isfinite(value));
        check(value == static_cast<double>(static_cast<float>(value)));
    }
    return 0;
}
