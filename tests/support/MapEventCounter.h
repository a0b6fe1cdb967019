#pragma once

#include "host/HostMap.h"

namespace relaywatch {

// Counts the map's events, for tests that check how often the map told of a change or a redraw.
class MapEventCounter : public HostMapEvents {
public:
    void MapHasChanged() override { ++changed; }
    void MapRedrawn() override { ++redrawn; }
    int changed = 0;
    int redrawn = 0;
};

} // namespace relaywatch
