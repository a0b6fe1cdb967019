#pragma once

#include "history/HistoryRecords.h"
#include "history/RelayHistory.h"
#include "positions/PositionSearch.h"

#include <string>
#include <vector>

namespace relaywatch {

// A position the position files gave for a name.
struct FoundPosition {
    std::string name;
    double latitude = 0;
    double longitude = 0;
};

// A position lookup that notes every position found through it, for history to remember
// (rememberPositions). It touches no history itself, so it may run on any one thread at a time.
class NotingPositions : public PositionSearch {
public:
    // REQUIRES: positions outlives this.
    explicit NotingPositions(PositionSearch& positions)
        : m_positions(positions)
    {
    }

    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override;
    std::uint64_t bytesToRead() override { return m_positions.bytesToRead(); }

    // What was found since the last take, in the order it was found.
    std::vector<FoundPosition> take();

private:
    PositionSearch& m_positions;
    std::vector<FoundPosition> m_found;
};

// Gives history the positions found for its stations as their last known ones, dated now where
// the position is new or has moved (a position seen again keeps its date, and costs no write).
// Names history does not hold are let go.
void rememberPositions(
    RelayHistory& history, const std::vector<FoundPosition>& found, UtcSeconds now);

// Where name is: the position positions finds (nullptr: none), else the last known position of
// history's station of that name. latitude and longitude are set only when found.
bool locate(const RelayHistory& history, PositionSearch* positions, const std::string& name,
    double& latitude, double& longitude);

} // namespace relaywatch
