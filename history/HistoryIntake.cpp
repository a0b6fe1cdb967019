#include "history/HistoryIntake.h"

#include "stations/BeaconIntake.h"
#include "text/TextTrim.h"

namespace relaywatch {

void takeBeaconWithHistory(StationTable& table, RelayHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now)
{
    const int usedBefore = table.usedCount();
    takeBeacon(table, admit, callsign, header, reports, cleaned);
    if (!isAdmittedBeacon(admit, header))
        return;
    // Known stations merge under the call sign exactly as delivered; a new one was added when
    // the table grew. Otherwise the table was full and dropped it.
    if (table.findStation(callsign) < 0 && table.usedCount() == usedBefore)
        return;
    history.recordBeacon(trimmedSpaces(callsign), header, now);
}

} // namespace relaywatch
