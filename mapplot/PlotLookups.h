#pragma once

#include "positions/PositionSearch.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace relaywatch {

// The names plotSelectedStation (RelayMapPlot.h) looks up for rowText, in the order it asks
// them: the station, then every relay element but the last with its ":" removed and spaces
// trimmed, empty elements skipped. Repeated names are listed each time.
std::vector<std::string> plotLookupNames(const std::string& rowText);

// The name a relay element is looked up under: every ":" removed, then spaces trimmed.
std::string relayLookupName(const std::string& element);

// Positions looked up in advance, for instance on another thread, and handed to the plot as
// they came: the lookups are answered in the order they were made, each exactly as it was
// answered then. A lookup out of that order is asked of the lookup they were made from.
class LookedUpPositions : public PositionSearch {
public:
    // Looks every name up in positions, in order. REQUIRES: positions outlives the result.
    static LookedUpPositions lookUp(
        const std::vector<std::string>& names, PositionSearch& positions);

    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override;

private:
    struct Answer {
        std::string lat;
        std::string lon;
        double decimalLat = 0;
        double decimalLon = 0;
    };

    explicit LookedUpPositions(PositionSearch& positions)
        : m_positions(&positions)
    {
    }

    PositionSearch* m_positions;
    std::vector<std::pair<std::string, Answer>> m_answers;
    std::size_t m_next = 0;
};

} // namespace relaywatch
