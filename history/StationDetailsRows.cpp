/*
 * Turns relay details into what a window displays: cell texts, column sorting, summary sentences
 * and the choices of a menu. A list row is split into callsign and relay names; the view then
 * takes its relays from the history when the station is found there, and otherwise builds
 * name-only rows from the list. Such rows have no packets, which the cell texts use to leave
 * counts and times blank. No state is kept between calls.
 */
#include "history/StationDetailsRows.h"

#include "history/RelayCoverage.h"
#include "stations/RowText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace relaywatch {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0
    // becomes 719468: era 4, year 369 of it, day 306, which is 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so a negative count is lowered first to round down: -1 gives
    // era -1 and day 146096 of it, not a negative day.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months run from March as 0; January and February are 10 and 11 and belong to the next civil
    // year, hence the + 1 below.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string countText(std::uint64_t count)
{
    return std::to_string(count);
}

} // namespace

const char* detailColumnTitle(DetailColumn column)
{
    switch (column) {
    case DetailColumn::Relay:
        return "Relay";
    case DetailColumn::Packets:
        return "Packets";
    case DetailColumn::FirstHeard:
        return "First heard (UTC)";
    case DetailColumn::LastHeard:
        return "Last heard (UTC)";
    case DetailColumn::HeardVia:
        return "Heard via";
    case DetailColumn::Distance:
        return "Distance (km)";
    }
    return "";
}

bool detailColumnIsNumber(DetailColumn column)
{
    return column == DetailColumn::Packets || column == DetailColumn::Distance;
}

std::string heardViaText(const RelayUse& use)
{
    if (use.radioPackets > 0 && use.internetPackets > 0)
        return "RF and internet";
    if (use.radioPackets > 0)
        return "RF";
    if (use.internetPackets > 0)
        return "Internet";
    return {};
}

std::string utcText(UtcSeconds when)
{
    constexpr std::int64_t kDay = 86400;
    std::int64_t days = when / kDay;
    std::int64_t seconds = when % kDay;
    // A time before 1970 leaves a negative remainder: -1 becomes day -1, second 86399, shown as
    // 1969-12-31 23:59:59.
    if (seconds < 0) {
        seconds += kDay;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d",
        static_cast<long long>(year), month, day, static_cast<int>(seconds / 3600),
        static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string kmText(double km)
{
    char text[64];
    // to_chars writes no terminating null, so the string is cut at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, km, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

std::string detailCellText(const RelayDetail& detail, DetailColumn column)
{
    // Without packets the times mean nothing; a 0 would otherwise print as 1970-01-01 00:00:00.
    const bool counted = detail.use.packets > 0;
    switch (column) {
    case DetailColumn::Relay:
        return detail.relay;
    case DetailColumn::Packets:
        return counted ? countText(detail.use.packets) : std::string();
    case DetailColumn::FirstHeard:
        return counted ? utcText(detail.use.firstHeard) : std::string();
    case DetailColumn::LastHeard:
        return counted ? utcText(detail.use.lastHeard) : std::string();
    case DetailColumn::HeardVia:
        return counted ? heardViaText(detail.use) : std::string();
    case DetailColumn::Distance:
        return detail.hasDistance ? kmText(detail.distanceKm) : std::string();
    }
    return {};
}

void sortDetails(std::vector<RelayDetail>& details, DetailColumn column, bool descending)
{
    const auto less = [column](const RelayDetail& a, const RelayDetail& b) {
        switch (column) {
        case DetailColumn::Relay:
            return a.relay < b.relay;
        case DetailColumn::Packets:
            return a.use.packets < b.use.packets;
        case DetailColumn::FirstHeard:
            return a.use.firstHeard < b.use.firstHeard;
        case DetailColumn::LastHeard:
            return a.use.lastHeard < b.use.lastHeard;
        // Sorts by the shown text: empty, Internet, RF, RF and internet.
        case DetailColumn::HeardVia:
            return heardViaText(a.use) < heardViaText(b.use);
        case DetailColumn::Distance:
            return a.distanceKm < b.distanceKm;
        }
        return false;
    };
    std::stable_sort(
        details.begin(), details.end(), [&](const RelayDetail& a, const RelayDetail& b) {
            if (column == DetailColumn::Distance && a.hasDistance != b.hasDistance)
                return a.hasDistance; // unknown distances last, either way
            // Swapping the arguments, rather than negating less, keeps equal rows equal:
            // std::stable_sort needs a strict order, and ties stay in their previous order in both
            // directions.
            return descending ? less(b, a) : less(a, b);
        });
}

std::vector<std::string> rowRelays(std::string_view relays)
{
    std::vector<std::string> names;
    // A name is taken only at the comma that ends it: "A,,B:,C" gives A and B:, while the empty
    // name and the unterminated C are dropped.
    for (std::size_t start = 0, comma = relays.find(','); comma != std::string_view::npos;
         start = comma + 1, comma = relays.find(',', start)) {
        if (comma > start)
            names.emplace_back(relays.substr(start, comma - start));
    }
    return names;
}

StationDetailsView stationDetailsView(
    const RelayHistory* history, PositionSearch* positions, std::string_view row)
{
    StationDetailsView view;
    const RowParts parts = splitRow(row);
    view.callsign = parts.callsign;
    view.title = "Details of " + view.callsign;

    const StationHistory* station = history ? history->station(view.callsign) : nullptr;
    if (station) {
        view.relays = stationDetails(*history, view.callsign, positions);
        view.summary = view.callsign + ": " + countText(station->packets)
            + " packet(s), first heard " + utcText(station->firstHeard) + ", last heard "
            + utcText(station->lastHeard) + " UTC";
        if (station->directPackets > 0)
            view.summary += "; heard direct " + countText(station->directPackets)
                + " time(s), last " + utcText(station->lastDirect) + " UTC";
        else
            view.summary += "; never heard direct";
        view.summary += '.';
    } else {
        // Only the list file's relays are known: their names, no counts.
        for (std::string& relay : rowRelays(parts.relays)) {
            RelayDetail detail;
            // Read before the move below, which leaves relay without a dependable value.
            detail.igate = !relay.empty() && relay.back() == ':';
            detail.relay = std::move(relay);
            view.relays.push_back(std::move(detail));
        }
        view.summary = "No history of " + view.callsign + ": its relays as the list holds them.";
    }

    // Names from the row come in list order; this gives both branches the same order by name.
    sortDetails(view.relays, DetailColumn::Relay, false);

    // Outside the branch above, so a station without history of its own is still checked for what
    // it carried as a relay.
    if (history) {
        const RelayCoverage coverage = relayCoverage(*history, view.callsign, positions);
        if (!coverage.stations.empty()) {
            view.relaySummary
                = "As a relay: carried " + countText(coverage.stations.size()) + " station(s)";
            // With no distance known, furthest and median have nothing to report and are left out.
            if (coverage.withDistance > 0)
                view.relaySummary += "; furthest " + coverage.furthest + " at "
                    + kmText(coverage.furthestKm) + " km; median distance "
                    + kmText(coverage.medianKm) + " km";
            view.relaySummary += '.';
        }
    }
    return view;
}

std::vector<std::string> coverageChoices(const RelayHistory* history, std::string_view row)
{
    std::vector<std::string> choices;
    if (row.empty())
        return choices;
    const RowParts parts = splitRow(row);
    // The station itself comes first, and only if it carried others; its relays follow without any
    // check against the history.
    if (history && !coveredStations(*history, parts.callsign).stations.empty())
        choices.push_back(parts.callsign);
    for (std::string& relay : rowRelays(parts.relays))
        choices.push_back(std::move(relay));
    return choices;
}

} // namespace relaywatch
