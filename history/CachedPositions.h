#pragma once

#include "positions/PositionSearch.h"

#include <string>
#include <unordered_map>

namespace relaywatch {

// The answers of a position lookup kept by name, so that the details of a station with many
// relays opened again, or a relay coverage drawn again, do not search the position files once
// per name. Everything kept is dropped when the files changed since it was kept, whoever read
// the change (positions.filesState() differs or is unknown), or are still to be read
// (positions.bytesToRead() is not 0).
class CachedPositions : public PositionSearch {
public:
    // REQUIRES: positions outlives this.
    explicit CachedPositions(PositionSearch& positions)
        : m_positions(positions)
    {
    }

    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override;
    std::uint64_t bytesToRead() override { return m_positions.bytesToRead(); }
    PositionFilesState filesState() override { return m_positions.filesState(); }

    // Drops what is kept when the files changed; call before a run of lookups. Returns what
    // bytesToRead() returns.
    std::uint64_t refresh();

private:
    struct Answer {
        std::string lat;
        std::string lon;
        double decimalLat = 0;
        double decimalLon = 0;
    };
    PositionSearch& m_positions;
    std::unordered_map<std::string, Answer> m_answers;
    // The files the answers were found in.
    PositionFilesState m_kept;
};

} // namespace relaywatch
