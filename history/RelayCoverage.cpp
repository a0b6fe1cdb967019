/*
 * Works out which stations a relay carried, where they are and how far away, and draws the result
 * on the host's map. coveredStations picks the stations from history, locateCoverage fills in
 * positions and distances, and plotRelayCoverage draws from those finished values without looking
 * anything up. relayCoverage runs the first two steps in one call. A caller that takes the steps
 * itself can use coverageLookupNames in between to learn which names locateCoverage will ask
 * about.
 */
#include "history/RelayCoverage.h"

#include "history/RememberedPositions.h"
#include "history/StationDetails.h"
#include "mapplot/PlotLookups.h"

#include <algorithm>
#include <cstdio>

namespace relaywatch {

namespace {

// As the station plot places a label: minutes of arc, as floats.
float mapX(double longitude)
{
    return static_cast<float>(longitude * 60.0);
}
float mapY(double latitude)
{
    return static_cast<float>(latitude * 60.0);
}

std::string kilometres(double km)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km", km);
    return text;
}

} // namespace

RelayCoverage coveredStations(
    const RelayHistory& history, std::string_view relay, HistoryFilter filter)
{
    RelayCoverage coverage;
    coverage.relay = relay;
    // A trailing ":" marks an igate; it is part of the name compared below.
    coverage.igate = !relay.empty() && relay.back() == ':';
    history.forEachStation([&](const StationHistory& station) {
        for (const RelayUse& use : station.relays) {
            if (history.relayName(use.relay) != relay)
                continue;
            if (admits(filter, station, use))
                coverage.stations.push_back({ station.callsign, use });
            // Stops at the first use with this relay's name, even when the filter refused it, so a
            // station is listed at most once.
            break;
        }
    });
    // The order by call sign also settles ties in locateCoverage: of two equally distant stations,
    // the earlier call sign stays the furthest.
    std::sort(coverage.stations.begin(), coverage.stations.end(),
        [](const CoveredStation& a, const CoveredStation& b) { return a.callsign < b.callsign; });
    return coverage;
}

std::vector<std::string> coverageLookupNames(const RelayCoverage& coverage)
{
    std::vector<std::string> names;
    names.reserve(coverage.stations.size() + 1);
    // locate asks nothing for an empty name.
    if (std::string relay = relayLookupName(coverage.relay); !relay.empty())
        names.push_back(std::move(relay));
    for (const CoveredStation& station : coverage.stations)
        if (!station.callsign.empty())
            names.push_back(station.callsign);
    return names;
}

// Resets every derived field before filling it, so it can run again on the same coverage, for
// instance once more positions are known. The station list itself is left as it is.
void locateCoverage(RelayCoverage& coverage, const RelayHistory& history, PositionSearch* positions)
{
    coverage.latitude = coverage.longitude = 0;
    coverage.relayLocated = locate(
        history, positions, relayLookupName(coverage.relay), coverage.latitude, coverage.longitude);
    std::vector<double> distances;
    coverage.furthest.clear();
    coverage.furthestKm = coverage.medianKm = 0;
    for (CoveredStation& station : coverage.stations) {
        station.latitude = station.longitude = 0;
        station.hasDistance = false;
        station.distanceKm = 0;
        station.located
            = locate(history, positions, station.callsign, station.latitude, station.longitude);
        // A station found while the relay is not stays located and can still be drawn, but has no
        // distance and does not count towards the furthest or the median.
        if (!station.located || !coverage.relayLocated)
            continue;
        station.hasDistance = true;
        station.distanceKm = greatCircleKm(
            coverage.latitude, coverage.longitude, station.latitude, station.longitude);
        distances.push_back(station.distanceKm);
        // The first distance is taken whatever it is: a lone station at the relay's own position,
        // 0 km away, would otherwise never be named as furthest.
        if (distances.size() == 1 || station.distanceKm > coverage.furthestKm) {
            coverage.furthest = station.callsign;
            coverage.furthestKm = station.distanceKm;
        }
    }
    coverage.withDistance = distances.size();
    if (!distances.empty()) {
        // For 10, 30, 20 and 80 km, middle is 2 and nth_element puts 30 there, with 10 and 20
        // before it in some order. An even count needs the lower middle value as well, which is
        // the largest of that front part: 20, so the median is 25. With an odd count the middle
        // element is the answer. This reorders distances, which is not used afterwards.
        const std::size_t middle = distances.size() / 2;
        std::nth_element(distances.begin(), distances.begin() + middle, distances.end());
        coverage.medianKm = distances[middle];
        if (distances.size() % 2 == 0) {
            const double below = *std::max_element(distances.begin(), distances.begin() + middle);
            coverage.medianKm = (below + coverage.medianKm) / 2;
        }
    }
}

RelayCoverage relayCoverage(const RelayHistory& history, std::string_view relay,
    PositionSearch* positions, HistoryFilter filter)
{
    RelayCoverage coverage = coveredStations(history, relay, filter);
    locateCoverage(coverage, history, positions);
    return coverage;
}

// Expects a coverage that locateCoverage has filled. Clears the earlier add-on drawing first, then
// labels the relay, yellow for an igate and red otherwise, and each located station in green.
// Names without a position are gathered, each followed by a space, for the status caption.
PlotCaptions plotRelayCoverage(const RelayCoverage& coverage, HostMap& map)
{
    map.ClearDrawing(kClearAddonDrawing);
    std::string notFound;
    const float relayX = mapX(coverage.longitude);
    const float relayY = mapY(coverage.latitude);
    if (coverage.relayLocated) {
        map.DrawText(coverage.relay, relayX, relayY, coverage.igate ? kHostYellow : kHostRed,
            "ARIAL", 12, true, false, false, false);
    } else {
        notFound += relayLookupName(coverage.relay) + ' ';
    }
    const bool relayDrawsLines = coverage.latitude != 0 && coverage.longitude != 0;
    for (const CoveredStation& station : coverage.stations) {
        if (!station.located) {
            notFound += station.callsign + ' ';
            continue;
        }
        const float x = mapX(station.longitude);
        const float y = mapY(station.latitude);
        // Drawn before the station's label, and left out when the relay has no position to start
        // from.
        if (relayDrawsLines)
            map.DrawLine(relayX, relayY, x, y, kHostGreen, kSolidLine);
        map.DrawText(station.callsign, x, y, kHostGreen, "", 0, false, false, false, false);
    }

    PlotCaptions captions;
    captions.status = "Position(s) Not found: " + notFound;
    captions.home = coverage.relay;
    captions.digied = "Carried " + std::to_string(coverage.stations.size()) + " Station(s)";
    // Without a single distance there is no furthest station or median to tell, so this caption
    // keeps its initial value.
    if (coverage.withDistance > 0) {
        captions.igated = "Furthest " + coverage.furthest + ' ' + kilometres(coverage.furthestKm)
            + ", median " + kilometres(coverage.medianKm);
    }
    return captions;
}

} // namespace relaywatch
