#include "BeaconIntake.h"

namespace relaywatch {

bool isAdmittedBeacon(std::int32_t admit, const std::string& header)
{
    return admit != 0 || header.find("TCPIP") == std::string::npos
        || header.find(",qAS") != std::string::npos;
}

void takeBeacon(StationTable& table, std::int32_t admit, const std::string& callsign,
    const std::string& header, StationReports& reports)
{
    std::string cleaned;
    takeBeacon(table, admit, callsign, header, reports, cleaned);
}

void takeBeacon(StationTable& table, std::int32_t admit, const std::string& callsign,
    const std::string& header, StationReports& reports, std::string& cleaned)
{
    if (isAdmittedBeacon(admit, header)) {
        cleaned.assign(header);
        table.recordBeacon(callsign, cleaned, reports);
        return;
    }
    reports.logHeader(kLogExcluded, callsign, header);
    reports.setStatus(excludedStatusText(callsign, header));
}

} // namespace relaywatch
