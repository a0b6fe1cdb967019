/*
 * Turns one list row into drawing on the host's map. The row is cut at the tab into a station and
 * its relay list, and each name is looked up through PositionSearch. Names with a position become
 * labels, and lines run from the station to its relays. Names without one are collected for the
 * status caption. The map is cleared before the first label, so one station's plot is shown at a
 * time.
 */
#include "mapplot/RelayMapPlot.h"

#include "mapplot/PlotLookups.h"

#include "text/TextTrim.h"

#include <string_view>
#include <vector>

namespace relaywatch {

namespace {

struct MapPoint {
    float x;
    float y;
};

// Map points are minutes of arc, formed in double precision and handed over as floats.
MapPoint mapPoint(double latitude, double longitude)
{
    // x takes the longitude and y the latitude, the reverse of the parameter order: latitude 50.5
    // and longitude -1.25 give x -75 and y 3030.
    return { static_cast<float>(longitude * 60.0), static_cast<float>(latitude * 60.0) };
}

// The result has at least one piece, even for an empty text, which is why pieces[0] needs no
// check. "a,b," gives "a", "b" and "". The pieces are views into text, which must outlive them.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

struct Position {
    bool found = false;
    double latitude = 0;
    double longitude = 0;
};

Position lookUp(PositionSearch& positions, const std::string& name)
{
    std::string lat;
    std::string lon;
    Position position;
    positions.searchDatabase(lat, lon, name, position.latitude, position.longitude);
    position.found = !lat.empty() && !lon.empty();
    // The zeros matter to the caller: a station that was not found fails the non-zero test that
    // decides whether lines are drawn.
    if (!position.found)
        position.latitude = position.longitude = 0;
    return position;
}

} // namespace

PlotCaptions plotSelectedStation(
    const std::string& rowText, HostMap& map, PositionSearch& positions)
{
    const auto pieces = splitAt(rowText, '\t');
    const std::string station = trimmedSpaces(pieces[0]);
    const auto elements = splitAt(pieces.size() > 1 ? pieces[1] : std::string_view {}, ',');

    map.ClearDrawing(kClearAddonDrawing);

    std::string notFound;
    const Position home = lookUp(positions, station);
    if (home.found) {
        const auto at = mapPoint(home.latitude, home.longitude);
        map.DrawText(station, at.x, at.y, kHostGreen, "", 0, false, false, false, false);
    } else {
        notFound += station + ' ';
    }
    const bool homeDrawsLines = home.latitude != 0 && home.longitude != 0;
    const auto from = mapPoint(home.latitude, home.longitude);

    int digis = 0;
    int igates = 0;
    // The list ends with a comma, so the last element is never a relay.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        const std::string element(elements[i]);
        if (element.empty())
            continue;
        // The lookup and the status caption use this name, while the map label shows the element
        // as it stands in the row.
        const std::string name = relayLookupName(element);
        const bool isIGate = element.find(':') != std::string::npos;
        // Counted before the lookup, so the captions include relays without a position, and a
        // relay listed twice counts twice.
        ++(isIGate ? igates : digis);

        const Position relay = lookUp(positions, name);
        if (!relay.found) {
            notFound += name + ' ';
            continue;
        }
        const auto to = mapPoint(relay.latitude, relay.longitude);
        if (homeDrawsLines)
            map.DrawLine(from.x, from.y, to.x, to.y, kHostGreen, kSolidLine);
        map.DrawText(element, to.x, to.y, isIGate ? kHostYellow : kHostRed, "ARIAL", 12, true,
            false, false, false);
    }

    return {
        "Position(s) Not found: " + notFound,
        station,
        "Used " + std::to_string(digis) + " Digi(s)",
        "Used " + std::to_string(igates) + " IGate(s)",
    };
}

} // namespace relaywatch
