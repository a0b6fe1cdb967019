#pragma once

#include "history/BackgroundHistory.h"
#include "history/HistoryRecords.h"
#include "history/RelayHistory.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// One NotifyBeaconData for the table (takeBeacon, BeaconIntake.h) and then, when the table
// took it, for history: an excluded beacon, or a new station's beacon dropped on a full table,
// is no history, as it is not in the table. The history's call sign is the one the table
// stores (trimmed of spaces). now is when the beacon came.
void takeBeaconWithHistory(StationTable& table, RelayHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now);
// The same for a history counted on a thread of its own.
void takeBeaconWithHistory(StationTable& table, BackgroundHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now);

} // namespace relaywatch
