#pragma once

#include <cstdint>
#include <string>

namespace relaywatch {

// Finds a station's position for the map plot.
class PositionSearch {
public:
    virtual ~PositionSearch() = default;

    // Looks wantedCallsign (spaces around it ignored) up in the position files.
    // Found when lat and lon both come back non-empty; only then do decimalLat and decimalLon
    // hold the position in degrees (north and east positive). Otherwise the decimal outputs
    // keep what the caller put in them. Never throws.
    virtual void searchDatabase(std::string& lat, std::string& lon,
        const std::string& wantedCallsign, double& decimalLat, double& decimalLon)
        = 0;

    // How many bytes the next lookup may have to read from files before it answers (files
    // that changed since they were last read); 0 when lookups answer from what is held. A
    // caller that must stay responsive can run its lookups elsewhere when this is large.
    // Not to be called while a lookup runs.
    virtual std::uint64_t bytesToRead() { return 0; }
};

} // namespace relaywatch
