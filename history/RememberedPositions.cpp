/*
 * Connects position lookups with the relay history. NotingPositions passes each search on and
 * collects the hits until take() hands them over; rememberPositions() then writes them to the
 * history. locate() reads the other way, falling back on the remembered position when the search
 * finds nothing.
 */
#include "history/RememberedPositions.h"

#include <utility>

namespace relaywatch {

void NotingPositions::searchDatabase(std::string& lat, std::string& lon,
    const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
{
    m_positions.searchDatabase(lat, lon, wantedCallsign, decimalLat, decimalLon);
    // A hit is told by both texts being filled, not by the numbers, since 0, 0 is a valid
    // position.
    if (!lat.empty() && !lon.empty())
        m_found.push_back({ wantedCallsign, decimalLat, decimalLon });
}

std::vector<FoundPosition> NotingPositions::take()
{
    return std::exchange(m_found, {});
}

void rememberPositions(
    RelayHistory& history, const std::vector<FoundPosition>& found, UtcSeconds now)
{
    for (const FoundPosition& position : found) {
        const StationHistory* station = history.station(position.name);
        if (!station)
            continue;
        // Compared exactly, so even the smallest difference counts as a move and is stored with
        // the new date.
        if (station->hasPosition && station->position.latitude == position.latitude
            && station->position.longitude == position.longitude)
            continue;
        history.setPosition(position.name, { position.latitude, position.longitude, now });
    }
}

bool locate(const RelayHistory& history, PositionSearch* positions, const std::string& name,
    double& latitude, double& longitude)
{
    if (name.empty())
        return false;
    if (positions) {
        std::string lat;
        std::string lon;
        // Searched into locals, so a miss leaves the caller's values alone.
        double foundLatitude = 0;
        double foundLongitude = 0;
        positions->searchDatabase(lat, lon, name, foundLatitude, foundLongitude);
        if (!lat.empty() && !lon.empty()) {
            latitude = foundLatitude;
            longitude = foundLongitude;
            return true;
        }
    }
    const StationHistory* station = history.station(name);
    if (!station || !station->hasPosition)
        return false;
    latitude = station->position.latitude;
    longitude = station->position.longitude;
    return true;
}

} // namespace relaywatch
