#pragma once

#include "history/RelayHistory.h"
#include "positions/PositionSearch.h"

#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// One relay of a station's details.
struct RelayDetail {
    std::string relay;
    bool igate = false; // the name ends in ":"
    RelayUse use;
    // Great-circle distance from the station to the relay when both positions are known.
    bool hasDistance = false;
    double distanceKm = 0;
};

enum class DetailOrder { Relay, Packets, FirstHeard, LastHeard, Distance };

// A station's relays with their counts, sorted by order (ties by name; without a distance
// last when sorting by distance). A position is the one positions finds (a relay's for its name
// without ":"), else the last one history knows for a station of that name (locate). Empty for
// a station without history. positions may be nullptr (remembered positions only).
std::vector<RelayDetail> stationDetails(const RelayHistory& history, std::string_view callsign,
    PositionSearch* positions, DetailOrder order = DetailOrder::Relay, bool descending = false);

// Distance in km between two points in degrees, on a sphere of the Earth's mean radius.
double greatCircleKm(double latitude1, double longitude1, double latitude2, double longitude2);

} // namespace relaywatch
