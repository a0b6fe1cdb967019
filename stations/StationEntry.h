#pragma once

#include <cstdint>
#include <string>

namespace relaywatch {

// In-use flags as they are stored: -1 for a used slot, 0 for a free one.
inline constexpr std::int16_t kSlotUsed = -1;
inline constexpr std::int16_t kSlotFree = 0;

// One slot of the station table.
struct StationEntry {
    // The station's call sign, without leading or trailing spaces.
    std::string callsign;
    // kSlotUsed or kSlotFree; no other value is stored.
    std::int16_t inUse = kSlotFree;
    // Relay names in order of first sighting, each followed by one comma, e.g. "RLY1,GATE9:,".
    // A name ending in ":" is an IGate. Empty while the station has no relay.
    std::string relays;
};

} // namespace relaywatch
