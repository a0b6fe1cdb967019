#pragma once

#include "stations/StationEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace relaywatch {

// Width of the call-sign column of a list row.
inline constexpr std::int16_t kCallsignColumn = 12;

// Trims spaces from text (written back to the caller's variable) and pads it with spaces to
// width characters. A text of width characters or more is returned whole: cutting it would
// make the row name another station.
std::string padRight(std::string& text, std::int16_t width);

// The list row of a used slot: padded call sign, one tab, the relay list as stored.
std::string rowText(const StationEntry& entry);

// A row taken apart at its first tab: the call sign with spaces trimmed, and the rest.
// A row without a tab is all call sign.
struct RowParts {
    std::string callsign;
    std::string relays;
};
RowParts splitRow(std::string_view row);

} // namespace relaywatch
