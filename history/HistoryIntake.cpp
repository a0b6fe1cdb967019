#include "history/HistoryIntake.h"

#include "stations/BeaconIntake.h"
#include "text/TextTrim.h"

namespace relaywatch {

void takeBeaconWithHistory(StationTable& table, RelayHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now)
{
    if (!isAdmittedBeacon(admit, header)) {
        takeBeacon(table, admit, callsign, header, reports, cleaned); // logged as excluded
        return;
    }
    // What takeBeacon does with an admitted beacon, the admission not worked out again.
    cleaned.assign(header);
    const std::int16_t slot = table.recordBeacon(callsign, cleaned, reports);
    if (slot < 0)
        return; // a new station on a full table: dropped
    // The table cleaned the header as history reads it: it is not cleaned again.
    history.recordBeacon(slot, trimmedSpaces(callsign), header, cleaned, now);
}

} // namespace relaywatch
