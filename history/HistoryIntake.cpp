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
    const int usedBefore = table.usedCount();
    cleaned.assign(header);
    table.recordBeacon(callsign, cleaned, reports);
    // A new station was added when the table grew; otherwise a table with room merged it into
    // a known one (under the call sign exactly as delivered), and a full one either did that
    // or dropped it.
    if (table.usedCount() == usedBefore && usedBefore == StationTable::kSlotCount
        && table.findStation(callsign) < 0)
        return;
    // The table cleaned the header as history reads it: it is not cleaned again.
    history.recordBeacon(trimmedSpaces(callsign), header, cleaned, now);
}

} // namespace relaywatch
