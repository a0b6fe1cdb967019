/*
 * Builds the text of a list row from a station entry and splits such a row back into call sign and
 * relays.
 */
#include "stations/RowText.h"

#include "text/TextTrim.h"

namespace relaywatch {

std::string padRight(std::string& text, std::int16_t width)
{
    text = trimmedSpaces(text);
    std::string padded = text;
    // "RLY1" at width 12 gets eight spaces; the test also keeps the subtraction from wrapping.
    if (padded.size() < static_cast<std::size_t>(width))
        padded.append(static_cast<std::size_t>(width) - padded.size(), ' ');
    return padded;
}

std::string rowText(const StationEntry& entry)
{
    // A copy, because padRight() writes the trimmed text back.
    std::string callsign = entry.callsign;
    std::string row = padRight(callsign, kCallsignColumn);
    row.push_back('\t');
    row.append(entry.relays);
    return row;
}

RowParts splitRow(std::string_view row)
{
    const auto tab = row.find('\t');
    if (tab == std::string_view::npos)
        return { trimmedSpaces(row), {} };
    return { trimmedSpaces(row.substr(0, tab)), std::string(row.substr(tab + 1)) };
}

} // namespace relaywatch
