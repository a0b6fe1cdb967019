#include "history/HistoryIntake.h"

#include "stations/BeaconIntake.h"
#include "text/TextTrim.h"

namespace relaywatch {

namespace {

// The beacon for the table; the slot that took it when it is history too, else -1. cleaned
// then holds the header as the table cleaned it.
std::int16_t takeForHistory(StationTable& table, std::int32_t admit, const std::string& callsign,
    const std::string& header, StationReports& reports, std::string& cleaned)
{
    if (!isAdmittedBeacon(admit, header)) {
        takeBeacon(table, admit, callsign, header, reports, cleaned); // logged as excluded
        return -1;
    }
    // What takeBeacon does with an admitted beacon, the admission not worked out again.
    cleaned.assign(header);
    // A new station on a full table is dropped: -1.
    return table.recordBeacon(callsign, cleaned, reports);
}

} // namespace

void takeBeaconWithHistory(StationTable& table, RelayHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now)
{
    const std::int16_t slot = takeForHistory(table, admit, callsign, header, reports, cleaned);
    // The table cleaned the header as history reads it: it is not cleaned again.
    if (slot >= 0)
        history.recordBeacon(slot, trimSpaces(callsign), header, cleaned, now);
}

void takeBeaconWithHistory(StationTable& table, BackgroundHistory& history, std::int32_t admit,
    const std::string& callsign, const std::string& header, StationReports& reports,
    std::string& cleaned, UtcSeconds now)
{
    const std::int16_t slot = takeForHistory(table, admit, callsign, header, reports, cleaned);
    if (slot >= 0)
        history.recordBeacon(slot, trimSpaces(callsign), header, cleaned, now);
}

} // namespace relaywatch
