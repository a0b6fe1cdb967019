// Any bytes as a run of beacons, deletes and delete-alls on a fresh table: the table stays
// consistent. Each input line is one step: "\x7f" + call sign deletes that station, "\x7f\x7f"
// alone deletes all, anything else is a beacon "callsign\theader" (no tab: an empty header),
// admitted by the host when the call sign starts with "!". History is fed from the same
// intake and forgets what the table forgets.
#include "history/HistoryIntake.h"
#include "history/RelayHistory.h"
#include "stations/BeaconIntake.h"
#include "stations/StationTable.h"
#include "text/TextTrim.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using namespace relaywatch;

namespace {

class NoReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

// The list holds no star, ends with a comma, names each relay once, and names every relay of
// the cleaned header just merged.
void checkRelays(const StationTable& table, std::int16_t index, std::string_view cleaned)
{
    const std::string& relays = table.slot(index).relays;
    if (relays.find('*') != std::string::npos || (!relays.empty() && relays.back() != ','))
        __builtin_trap();
    std::set<std::string_view> names;
    for (std::size_t start = 0; start < relays.size();) {
        const auto comma = relays.find(',', start);
        if (!names.insert(std::string_view(relays).substr(start, comma - start)).second)
            __builtin_trap();
        start = comma + 1;
    }
    const auto first = cleaned.find(',');
    for (std::size_t start = first; start != std::string_view::npos;) {
        const auto comma = cleaned.find(',', start + 1);
        const auto element = cleaned.substr(
            start + 1, comma == std::string_view::npos ? comma : comma - start - 1);
        if (!element.empty() && !isExcludedHop(element) && !relayListContains(relays, element))
            __builtin_trap();
        start = comma;
    }
}

// History's counts agree with themselves: every relay packet is a station packet, and no
// relay is newer or older than its station's traffic.
void checkHistory(const RelayHistory& history, const std::string& callsign)
{
    const StationHistory* station = history.station(callsign);
    if (!station)
        return;
    if (station->directPackets > station->packets || station->lastPath.size() > kLastPathLimit)
        __builtin_trap();
    for (const RelayUse& use : station->relays) {
        if (use.packets == 0 || use.packets > station->packets
            || use.radioPackets + use.internetPackets > use.packets
            || use.firstHeard < station->firstHeard || use.lastHeard > station->lastHeard
            || history.relayName(use.relay).empty())
            __builtin_trap();
    }
}

void step(StationTable& table, RelayHistory& history, std::string_view line,
    StationReports& reports, UtcSeconds now)
{
    if (line == "\x7f\x7f") {
        table.deleteAll();
        history.deleteAll();
        if (table.usedCount() != 0 || history.stationCount() != 0)
            __builtin_trap();
        return;
    }
    if (!line.empty() && line.front() == '\x7f') {
        const std::string_view key = line.substr(1);
        const int before = table.usedCount();
        const bool freed = table.deleteStation(key);
        if (freed)
            history.deleteStation(key);
        if (table.usedCount() != before - (freed ? 1 : 0) || (freed && history.station(key)))
            __builtin_trap();
        return;
    }
    const auto tab = line.find('\t');
    const std::string callsign(line.substr(0, tab));
    const std::string header(
        tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));
    const std::int32_t admit = !callsign.empty() && callsign.front() == '!' ? -1 : 0;
    const bool wasFull = table.findFreeSlot() < 0;
    std::string cleaned;
    const std::string stored = trimmedSpaces(callsign);
    const StationHistory* had = history.station(stored);
    const std::uint64_t packetsBefore = had ? had->packets : 0;
    takeBeaconWithHistory(table, history, admit, callsign, header, reports, cleaned, now);
    const std::int16_t index = table.findStation(callsign);
    const StationHistory* has = history.station(stored);
    const std::uint64_t packetsAfter = has ? has->packets : 0;
    // Only what the table took is history, one packet a beacon.
    const bool taken = isAdmittedBeacon(admit, header) && (index >= 0 || !wasFull);
    if (packetsAfter != packetsBefore + (taken ? 1 : 0))
        __builtin_trap();
    checkHistory(history, stored);
    if (index >= 0 && isAdmittedBeacon(admit, header))
        checkRelays(table, index, cleaned);
    // An admitted beacon of a call sign without outer spaces always finds its station,
    // unless the table was full.
    const bool plain = !callsign.empty() && callsign.front() != ' ' && callsign.back() != ' ';
    if (plain && !wasFull && isAdmittedBeacon(admit, header) && index < 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StationTable table;
    RelayHistory history;
    NoReports reports;
    UtcSeconds now = 1'766'000'000;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto end = input.find('\n');
        step(table, history, input.substr(0, end), reports, ++now);
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    return 0;
}
