#pragma once

#include "history/HistoryFilter.h"
#include "history/RelayHistory.h"
#include "host/HostMap.h"
#include "mapplot/RelayMapPlot.h"
#include "positions/PositionSearch.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// One station a relay carried.
struct CoveredStation {
    std::string callsign;
    RelayUse use;
    bool located = false;
    double latitude = 0;
    double longitude = 0;
    // Great-circle distance to the relay when both positions are known.
    bool hasDistance = false;
    double distanceKm = 0;
};

// Every station a digipeater or IGate carried, by call sign, with the positions found.
struct RelayCoverage {
    // As history names it (an IGate's name ends in ":").
    std::string relay;
    bool igate = false;
    bool relayLocated = false;
    double latitude = 0;
    double longitude = 0;
    std::vector<CoveredStation> stations;
    // Over the stations with a distance: how many, the furthest (ties: the first by call sign)
    // and the median (of an even count, the mean of the two middle ones).
    std::size_t withDistance = 0;
    std::string furthest;
    double furthestKm = 0;
    double medianKm = 0;
};

// The stations history holds for relay (its name as history keeps it, "GATE9:" for an
// IGate), those filter admits, located: coveredStations, then locateCoverage.
RelayCoverage relayCoverage(const RelayHistory& history, std::string_view relay,
    PositionSearch* positions, HistoryFilter filter = HistoryFilter::All);

// The stations of relayCoverage by call sign, none located yet.
RelayCoverage coveredStations(
    const RelayHistory& history, std::string_view relay, HistoryFilter filter = HistoryFilter::All);
// The names locateCoverage looks up, in the order it asks them: the relay's without ":", then
// each station's.
std::vector<std::string> coverageLookupNames(const RelayCoverage& coverage);
// Sets the positions of coverage's relay and stations, each the one positions finds (nullptr:
// none), else the last one history knows for a station of that name; then the distances, the
// furthest station and the median.
void locateCoverage(
    RelayCoverage& coverage, const RelayHistory& history, PositionSearch* positions);

// Draws coverage on map as the station plot draws a row: ClearDrawing, the relay's label in
// red (digipeater) or yellow (IGate), then for each station with a position a green line from
// the relay (only when the relay's latitude and longitude are both non-zero) and its label in
// green. The captions: the names without a position after "Position(s) Not found: ", the
// relay, "Carried N Station(s)", and "Furthest NAME D km, median M km" when distances are
// known (else empty). Host calls that fail throw HostCallFailed through this call.
PlotCaptions plotRelayCoverage(const RelayCoverage& coverage, HostMap& map);

} // namespace relaywatch
