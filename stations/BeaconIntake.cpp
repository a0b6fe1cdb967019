#include "stations/BeaconIntake.h"

#include "text/WordSearch.h"

#include <cstring>
#include <string_view>

namespace relaywatch {

bool isAdmittedBeacon(std::int32_t admit, const std::string& header)
{
    if (admit != 0)
        return true;
    const std::string_view text(header);
    // Four bytes compared as one word: ",qAS" at i, or "CPIP" after the 'T' at i.
    const auto fourAt = [text](std::size_t i, const char(&word)[5]) {
        if (text.size() - i < 4)
            return false;
        std::uint32_t have;
        std::uint32_t want;
        std::memcpy(&have, text.data() + i, 4);
        std::memcpy(&want, word, 4);
        return have == want;
    };
    bool tcpip = false;
    // Only the places of a 'T' or a 'q' are candidates (a header holds a comma per hop, but
    // seldom more than one 'q'); they are found eight bytes at a time.
    const auto candidate = [&](std::size_t i) {
        if (text[i] == 'q')
            return i > 0 && fourAt(i - 1, ",qAS");
        tcpip = tcpip || fourAt(i + 1, "CPIP");
        return false;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t word = loadWord(text.data() + i);
        for (auto marks = bytesEqual(word, 'T') | bytesEqual(word, 'q'); marks != 0;
             marks &= marks - 1) {
            if (candidate(i + static_cast<std::size_t>(firstByteOf(marks))))
                return true;
        }
    }
    for (; i < text.size(); ++i) {
        if ((text[i] == 'T' || text[i] == 'q') && candidate(i))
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
    // The room kept for a cleaned header holds the status text instead.
    excludedStatusText(cleaned, callsign, header);
    reports.setStatus(cleaned);
}

} // namespace relaywatch
