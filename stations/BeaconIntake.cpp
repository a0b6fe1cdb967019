#include "BeaconIntake.h"

#include <string_view>

namespace relaywatch {

bool isAdmittedBeacon(std::int32_t admit, const std::string& header)
{
    if (admit != 0)
        return true;
    // One pass for both words: a library search per candidate letter costs more than the
    // header's bytes.
    const std::string_view text(header);
    const auto at = [text](std::size_t i, std::string_view word) {
        if (text.size() - i < word.size())
            return false;
        for (std::size_t k = 1; k < word.size(); ++k)
            if (text[i + k] != word[k])
                return false;
        return true;
    };
    bool tcpip = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'T' && !tcpip && at(i, "TCPIP"))
            tcpip = true;
        else if (text[i] == ',' && at(i, ",qAS"))
            return true;
    }
    return !tcpip;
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
