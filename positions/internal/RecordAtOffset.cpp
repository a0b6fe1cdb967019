/*
 * Fetches a record again from its offset in growing pieces, noting where each "|" stands up to the
 * sixth, then cuts the call sign, latitude and longitude out between them. The "|" are kept as
 * offsets, so they outlast the buffer's growth. A failed seek or read returns the outcome at its
 * initial Failed.
 */
#include "positions/internal/RecordAtOffset.h"

#include "positions/internal/ByteScan.h"
#include "text/TextTrim.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace relaywatch {

namespace {

// The "|" up to the one that ends the longitude wherever the call sign stands.
constexpr std::size_t kBarsNeeded = 6;

std::string between(std::string_view text, std::size_t leftBar, std::size_t rightBar)
{
    return std::string(text.substr(leftBar + 1, rightBar - leftBar - 1));
}

} // namespace

RecordReadBack readRecordAt(PositionFileStream& file, std::uint64_t offset, PositionFileKind kind)
{
    RecordReadBack result;
    if (!file.seek(offset))
        return result;
    std::string bytes;
    std::size_t bars[kBarsNeeded];
    std::size_t barCount = 0;
    std::size_t scanned = 0;
    bool quoted = false;
    // Most records fit the first piece.
    for (std::size_t piece = 256;; piece = std::min<std::size_t>(2 * piece, 1 << 20)) {
        const std::size_t kept = bytes.size();
        bytes.resize(kept + piece);
        const std::optional<std::size_t> count = file.read(bytes.data() + kept, piece);
        // Cut back to what was read, so the scan below never meets the filler bytes from resize.
        bytes.resize(kept + count.value_or(0));
        if (!count)
            return result;
        if (kept == 0 && !bytes.empty()) {
            quoted = bytes.front() == '"';
            // Starting past the opening quote keeps it from being taken for the closing one.
            scanned = quoted ? 1 : 0;
        }
        for (; scanned < bytes.size() && barCount < kBarsNeeded; ++scanned) {
            const char c = bytes[scanned];
            if (quoted ? c == '"' : isItemEnd(c))
                break;
            if (c == '|')
                bars[barCount++] = scanned;
        }
        if (barCount == kBarsNeeded)
            break;
        // The item ended before its sixth "|", or the file did; otherwise scanning resumes in the
        // next piece.
        if (scanned < bytes.size() || *count == 0) {
            result.outcome = RecordReadBack::Outcome::Changed;
            return result;
        }
    }

    const std::string_view record = std::string_view(bytes).substr(quoted ? 1 : 0);
    const std::size_t shift = quoted ? 1 : 0;
    std::size_t at[kBarsNeeded];
    for (std::size_t i = 0; i < kBarsNeeded; ++i)
        at[i] = bars[i] - shift;
    if (kind == PositionFileKind::StnposOut) {
        result.fields = { std::string(trimSpaces(record.substr(at[0] + 1, at[1] - at[0] - 1))),
            between(record, at[3], at[4]), between(record, at[4], at[5]) };
    } else {
        // The rest after the record's first byte, divided at "|".
        const std::size_t* rest = at[0] == 0 ? at + 1 : at;
        // With a "|" as first byte, the call sign runs to the second one and rest[4] is the sixth;
        // otherwise "XAB|" has at[0] = 3 and gives "AB".
        result.fields = { std::string(record.substr(1, rest[0] - 1)),
            between(record, rest[2], rest[3]), between(record, rest[3], rest[4]) };
    }
    result.outcome = RecordReadBack::Outcome::Read;
    return result;
}

} // namespace relaywatch
