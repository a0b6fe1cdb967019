#pragma once

#include "text/TextTrim.h"

#include <optional>
#include <string_view>

namespace relaywatch {

// The three fields the position lookup reads from one record, as views into the record.
struct StationRecord {
    std::string_view callsign;
    std::string_view latitude;
    std::string_view longitude;
};

// A STNPOS.OUT record: exactly ten fields divided at "|"; field 1 is the call sign, trimmed of
// spaces, fields 4 and 5 are the latitude and longitude texts as stored.
// Returns nullopt for a record of any other shape.
std::optional<StationRecord> readStnposOutRecord(std::string_view record) noexcept;

// A STNPOS.ALI record: exactly nine "|" (counted with countOccurances). Its first character is
// ignored; of the rest divided at "|", piece 0 is the call sign as stored (not trimmed) and
// pieces 3 and 4 are the latitude and longitude texts.
// Returns nullopt for a record of any other shape.
std::optional<StationRecord> readStnposAliRecord(std::string_view record) noexcept;

} // namespace relaywatch
