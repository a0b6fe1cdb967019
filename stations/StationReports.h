#pragma once

#include <cstddef>
#include <string>

namespace relaywatch {

// Kinds of header log line.
inline constexpr const char* kLogAdded = "Added";
inline constexpr const char* kLogExcluded = "Excluded";

// Where the table and the intake report what they did. Implemented by the window.
class StationReports {
public:
    virtual ~StationReports() = default;
    // Appends a header log line when logging is switched on; otherwise does nothing.
    virtual void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header)
        = 0;
    // Replaces the status line.
    virtual void setStatus(const std::string& text) = 0;
    // Said once per station: its relay list is full (StationTable::kMaxRelays names, or
    // kMaxRelayListBytes), so new relays are not recorded; its beacons still are.
    virtual void relayListFull(const std::string& callsign, std::size_t relays)
    {
        static_cast<void>(callsign);
        static_cast<void>(relays);
    }
};

// Status texts: the call sign and header as given, with seven spaces between them.
std::string addedStatusText(const std::string& callsign, const std::string& cleanedHeader);
std::string excludedStatusText(const std::string& callsign, const std::string& header);
// The same written over text, whose room is reused: a busy feed excludes many beacons.
void excludedStatusText(std::string& text, const std::string& callsign, const std::string& header);

} // namespace relaywatch
