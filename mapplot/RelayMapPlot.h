#pragma once

#include "host/HostMap.h"
#include "positions/PositionSearch.h"

#include <string>

namespace relaywatch {

// The captions a plot leaves in the window's legend strip and status line.
struct PlotCaptions {
    std::string
        status; // "Position(s) Not found: " and each name without a position, one space after each
    std::string home; // the station name
    std::string digied; // "Used N Digi(s)"
    std::string igated; // "Used N IGate(s)"
};

// Plots one list row (call sign, tab, relay list with a comma after every name) on map:
// ClearDrawing, the station's label in green, and for every relay with a position a green line
// from the station (only when the station's latitude and longitude are both non-zero) and the
// relay's label in red (digipeater) or yellow (IGate, a name with ":").
// Host calls that fail throw HostCallFailed through this call.
PlotCaptions plotSelectedStation(
    const std::string& rowText, HostMap& map, PositionSearch& positions);

} // namespace relaywatch
