/*
 * Answers lookups from a map by name and asks m_positions only for names not in it, while
 * refresh() decides whether the map still holds.
 */
#include "history/CachedPositions.h"

#include <utility>

namespace relaywatch {

std::uint64_t CachedPositions::refresh()
{
    PositionFilesState now = m_positions.filesState();
    const std::uint64_t toRead = m_positions.bytesToRead();
    if (toRead != 0 || !now.known || now != m_kept)
        m_answers.clear();
    m_kept = std::move(now);
    return toRead;
}

void CachedPositions::searchDatabase(std::string& lat, std::string& lon,
    const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
{
    auto it = m_answers.find(wantedCallsign);
    if (it == m_answers.end()) {
        // Kept even when no position is found, so a name without one is not searched again before
        // the map is dropped.
        Answer answer;
        m_positions.searchDatabase(
            answer.lat, answer.lon, wantedCallsign, answer.decimalLat, answer.decimalLon);
        it = m_answers.emplace(wantedCallsign, std::move(answer)).first;
    }
    // The texts are overwritten in either case, so empty ones tell the caller that nothing was
    // found.
    lat = it->second.lat;
    lon = it->second.lon;
    // As the lookup itself: the decimal outputs change only for a position found.
    if (!lat.empty() && !lon.empty()) {
        decimalLat = it->second.decimalLat;
        decimalLon = it->second.decimalLon;
    }
}

} // namespace relaywatch
