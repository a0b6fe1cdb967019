/*
 * Turns a history filter into its remembered text and back, and decides whether a station, or one
 * relay use of a station, fits it. The station test falls back on the relay-use test, so both read
 * the same packet counts.
 */
#include "history/HistoryFilter.h"

#include <algorithm>

namespace relaywatch {

std::string_view filterName(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::RadioOnly:
        return "rf";
    case HistoryFilter::InternetOnly:
        return "internet";
    case HistoryFilter::HeardDirect:
        return "direct";
    case HistoryFilter::All:
        break;
    }
    return "all";
}

// Tries each filter against filterName, so the texts stand in one place. The match is exact, case
// included, and a filter missing from this list could be written but not read back.
std::optional<HistoryFilter> filterFromName(std::string_view name)
{
    for (const HistoryFilter filter : { HistoryFilter::All, HistoryFilter::RadioOnly,
             HistoryFilter::InternetOnly, HistoryFilter::HeardDirect }) {
        if (filterName(filter) == name)
            return filter;
    }
    return std::nullopt;
}

bool admits(HistoryFilter filter, const StationHistory& station, const RelayUse& use)
{
    switch (filter) {
    case HistoryFilter::RadioOnly:
        return use.radioPackets > 0;
    case HistoryFilter::InternetOnly:
        return use.internetPackets > 0;
    case HistoryFilter::HeardDirect:
        return station.directPackets > 0;
    case HistoryFilter::All:
        break;
    }
    return true;
}

bool admits(HistoryFilter filter, const StationHistory* station)
{
    // Must come before the null test: a station without history passes here and nowhere else.
    if (filter == HistoryFilter::All)
        return true;
    if (!station)
        return false;
    if (filter == HistoryFilter::HeardDirect || filter == HistoryFilter::RadioOnly) {
        // Heard direct is heard on the air too.
        if (station->directPackets > 0)
            return true;
        if (filter == HistoryFilter::HeardDirect)
            return false;
    }
    // Reached by InternetOnly, and by RadioOnly when nothing was heard direct. An empty relay list
    // gives false.
    return std::any_of(station->relays.begin(), station->relays.end(),
        [&](const RelayUse& use) { return admits(filter, *station, use); });
}

} // namespace relaywatch
