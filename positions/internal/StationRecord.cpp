#include "positions/internal/StationRecord.h"

#include "positions/CountOccurances.h"
#include "positions/internal/ByteScan.h"

#include <cstddef>

namespace relaywatch {

namespace {

constexpr std::size_t kBars = 9;

std::string_view between(std::string_view text, std::size_t leftBar, std::size_t rightBar)
{
    return text.substr(leftBar + 1, rightBar - leftBar - 1);
}

} // namespace

std::optional<StationRecord> readStnposOutRecord(std::string_view record) noexcept
{
    const FieldBars bars = findBars(record);
    if (bars.count != kBars)
        return std::nullopt;
    const std::size_t* at = bars.at;
    return StationRecord { trimSpaces(between(record, at[0], at[1])), between(record, at[3], at[4]),
        between(record, at[4], at[5]) };
}

std::optional<StationRecord> readStnposAliRecord(std::string_view record) noexcept
{
    if (countOccurances(record, "|") != kBars)
        return std::nullopt;
    // The first character is not part of the rest, even when it is a "|"; the rest still holds
    // at least eight "|", so pieces 0 to 4 all exist.
    const FieldBars bars = findBars(record);
    const std::size_t* at = bars.at[0] == 0 ? bars.at + 1 : bars.at;
    return StationRecord { record.substr(1, at[0] - 1), between(record, at[2], at[3]),
        between(record, at[3], at[4]) };
}

} // namespace relaywatch
