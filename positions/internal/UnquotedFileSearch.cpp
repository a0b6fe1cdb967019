#include "UnquotedFileSearch.h"

#include "ByteScan.h"
#include "StationRecord.h"

#include <cstddef>
#include <optional>
#include <string>

namespace relaywatch {

std::optional<PositionFileAnswer> searchUnquotedFile(
    std::string_view bytes, bool complete, PositionFileKind kind, std::string_view name)
{
    const PositionFileAnswer none { complete ? PositionFileAnswer::Outcome::NotFound
                                             : PositionFileAnswer::Outcome::Failed,
        {}, {} };
    // No item holds a ",", CR or LF, so neither does a call sign.
    if (findItemEnd(name) != name.size())
        return none;
    std::size_t quoteFreeTo = 0; // bytes before this hold no '"'
    for (std::size_t at = findText(bytes, name); at != std::string_view::npos;) {
        const std::size_t previousEnd = bytes.find_last_of(",\r\n", at);
        const std::size_t begin = previousEnd == std::string_view::npos ? 0 : previousEnd + 1;
        const std::size_t end = at + name.size() + findItemEnd(bytes.substr(at + name.size()));
        // The limits found hold only while no quote stands before them.
        if (bytes.substr(quoteFreeTo, end - quoteFreeTo).find('"') != std::string_view::npos)
            return std::nullopt;
        quoteFreeTo = end;
        // In a file that failed, an item counts as read only once the byte ending it was read,
        // and for a CR the byte after it (a LF there belongs to the same line end). Otherwise a
        // scan fails before this item, and no earlier one names the station.
        if (!complete && (end == bytes.size() || (bytes[end] == '\r' && end + 1 == bytes.size())))
            return PositionFileAnswer { PositionFileAnswer::Outcome::Failed, {}, {} };
        const std::string_view record = bytes.substr(begin, end - begin);
        const std::optional<StationRecord> fields = kind == PositionFileKind::StnposOut
            ? readStnposOutRecord(record)
            : readStnposAliRecord(record);
        if (fields && fields->callsign == name)
            return PositionFileAnswer { PositionFileAnswer::Outcome::Found,
                std::string(fields->latitude), std::string(fields->longitude) };
        at = findText(bytes, name, end);
    }
    return none;
}

} // namespace relaywatch
