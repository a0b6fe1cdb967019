/*
 * Stands in for the position search with an in-memory map that tests fill through add or directly.
 * A lookup logs the wanted name first, hit or miss, then copies the entry's texts out or clears
 * them.
 */
#pragma once

#include "positions/PositionSearch.h"

#include <map>
#include <string>
#include <vector>

namespace relaywatch {

// Positions by exact name; every lookup is recorded.
class FakePositions : public PositionSearch {
public:
    struct Entry {
        std::string lat;
        std::string lon;
        double decimalLat = 0;
        double decimalLon = 0;
    };
    std::map<std::string, Entry> entries;
    std::vector<std::string> lookups;

    void add(const std::string& name, double latitude, double longitude)
    {
        entries[name] = { "lat", "lon", latitude, longitude };
    }

    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override
    {
        lookups.push_back(wantedCallsign);
        const auto found = entries.find(wantedCallsign);
        if (found == entries.end()) {
            lat.clear();
            lon.clear();
            return;
        }
        lat = found->second.lat;
        lon = found->second.lon;
        // The numbers are written only when both texts are present; on a miss or a half-empty
        // entry the caller's decimalLat and decimalLon keep their earlier values.
        if (!lat.empty() && !lon.empty()) {
            decimalLat = found->second.decimalLat;
            decimalLon = found->second.decimalLon;
        }
    }
};

} // namespace relaywatch
