/*
 * Implements StationReports by appending every call to one vector as a tagged string, so a test
 * can compare wording and order across all kinds of report at once.
 */
#pragma once

#include "stations/StationReports.h"

#include <string>
#include <vector>

namespace relaywatch {

// Keeps every report in order, as "log:kind|callsign|header" and "status:text".
class RecordingReports : public StationReports {
public:
    std::vector<std::string> events;

    void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header) override
    {
        events.push_back("log:" + kind + "|" + callsign + "|" + header);
    }
    void setStatus(const std::string& text) override { events.push_back("status:" + text); }
    void relayListFull(const std::string& callsign, std::size_t relays) override
    {
        // The number follows the call sign, as in "full:LONG|33".
        events.push_back("full:" + callsign + "|" + std::to_string(relays));
    }
};

} // namespace relaywatch
