/*
 * Joins a word, the call sign, a gap and the header into a status text. All variants end in
 * writeStatusText(); those that return a string start from an empty one, while the other writes
 * into the caller's.
 */
#include "stations/StationReports.h"

#include <string_view>

namespace relaywatch {

namespace {

constexpr std::string_view kStatusGap = "       ";

// word, call sign, gap, header, written over text with one growth at most.
void writeStatusText(std::string& text, std::string_view word, const std::string& callsign,
    const std::string& header)
{
    // REQUIRES: text is neither callsign nor header, since it is emptied before they are read.
    text.clear();
    // Reserving the full length up front keeps the four appends from growing text again.
    text.reserve(word.size() + callsign.size() + kStatusGap.size() + header.size());
    text.append(word).append(callsign).append(kStatusGap).append(header);
}

std::string statusText(
    std::string_view word, const std::string& callsign, const std::string& header)
{
    std::string text;
    writeStatusText(text, word, callsign, header);
    return text;
}

} // namespace

std::string addedStatusText(const std::string& callsign, const std::string& cleanedHeader)
{
    return statusText("Added ", callsign, cleanedHeader);
}

std::string excludedStatusText(const std::string& callsign, const std::string& header)
{
    return statusText("Excluded ", callsign, header);
}

void excludedStatusText(std::string& text, const std::string& callsign, const std::string& header)
{
    writeStatusText(text, "Excluded ", callsign, header);
}

} // namespace relaywatch
