/*
 * Builds the relay table of one station. The callsign is looked up in the history and its position
 * found once; each relay it used then becomes a row with its counts and, where both ends can be
 * placed, a distance. Sorting comes last, once the distances it may need are filled in.
 */
#include "history/StationDetails.h"

#include "history/RememberedPositions.h"
#include "mapplot/PlotLookups.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace relaywatch {

double greatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double kEarthRadiusKm = 6371.0088;
    constexpr double kRadians = std::numbers::pi / 180;
    const double dLat = (latitude2 - latitude1) * kRadians;
    const double dLon = (longitude2 - longitude1) * kRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(latitude1 * kRadians) * std::cos(latitude2 * kRadians) * std::sin(dLon / 2)
            * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe, where
    // asin would give NaN; capped, such a pair comes to about 20015 km, half the circumference.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::vector<RelayDetail> stationDetails(const RelayHistory& history, std::string_view callsign,
    PositionSearch* positions, DetailOrder order, bool descending)
{
    std::vector<RelayDetail> details;
    const StationHistory* station = history.station(callsign);
    if (!station)
        return details;
    double latitude = 0;
    double longitude = 0;
    const bool located = locate(history, positions, station->callsign, latitude, longitude);

    details.reserve(station->relays.size());
    for (const RelayUse& use : station->relays) {
        RelayDetail detail;
        detail.relay = history.relayName(use.relay);
        detail.igate = !detail.relay.empty() && detail.relay.back() == ':';
        detail.use = use;
        double relayLatitude = 0;
        double relayLongitude = 0;
        // Without a position for the station, this stops before any relay lookup and the rows stay
        // without a distance.
        if (located
            && locate(
                history, positions, relayLookupName(detail.relay), relayLatitude, relayLongitude)) {
            detail.hasDistance = true;
            detail.distanceKm = greatCircleKm(latitude, longitude, relayLatitude, relayLongitude);
        }
        details.push_back(std::move(detail));
    }

    // Relay order gives each row the key 0, so the comparison below falls through to the names.
    const auto key = [order](const RelayDetail& d) {
        switch (order) {
        case DetailOrder::Packets:
            return static_cast<double>(d.use.packets);
        case DetailOrder::FirstHeard:
            return static_cast<double>(d.use.firstHeard);
        case DetailOrder::LastHeard:
            return static_cast<double>(d.use.lastHeard);
        case DetailOrder::Distance:
            return d.distanceKm;
        case DetailOrder::Relay:
            break;
        }
        return 0.0;
    };
    std::sort(details.begin(), details.end(), [&](const RelayDetail& a, const RelayDetail& b) {
        if (order == DetailOrder::Distance && a.hasDistance != b.hasDistance)
            return a.hasDistance; // unknown distances last, either way
        const double ka = key(a);
        const double kb = key(b);
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        // Equal keys go by ascending name even when descending is set: with 5 packets each, A
        // precedes B both ways. Only Relay order reverses the names.
        return descending && order == DetailOrder::Relay ? a.relay > b.relay : a.relay < b.relay;
    });
    return details;
}

} // namespace relaywatch
