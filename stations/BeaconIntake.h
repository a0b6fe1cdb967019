#pragma once

#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// The intake rule: a beacon is recorded when the host admits it, when its header has no
// "TCPIP", or when the header carries ",qAS". Case-sensitive substring tests.
bool isAdmittedBeacon(std::int32_t admit, const std::string& header);

// Handles one NotifyBeaconData: an admitted beacon goes to table.recordBeacon; an excluded one
// is logged ("Excluded") and reported on the status line, with its texts as delivered, and
// leaves the table alone.
void takeBeacon(StationTable& table, std::int32_t admit, const std::string& callsign,
    const std::string& header, StationReports& reports);

// The same, with cleaned as the room for the header that recordBeacon cleans (or, for an
// excluded beacon, for its status text): a caller that keeps it between beacons reuses its
// capacity, so a beacon costs no allocation.
void takeBeacon(StationTable& table, std::int32_t admit, const std::string& callsign,
    const std::string& header, StationReports& reports, std::string& cleaned);

} // namespace relaywatch
