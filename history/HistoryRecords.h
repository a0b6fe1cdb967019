#pragma once

#include "history/RelayUses.h"

#include <cstdint>
#include <string>

namespace relaywatch {

// A station's last known position, as the caller gave it.
struct KnownPosition {
    double latitude = 0; // degrees, north positive
    double longitude = 0; // degrees, east positive
    UtcSeconds when = 0;
};

// Everything kept for one station.
struct StationHistory {
    // The call sign as the station table stores it.
    std::string callsign;
    std::uint64_t packets = 0;
    UtcSeconds firstHeard = 0;
    UtcSeconds lastHeard = 0;
    // Packets heard on the air with no digipeater; the time of the last of them (0: never).
    std::uint64_t directPackets = 0;
    UtcSeconds lastDirect = 0;
    // The header of the last packet, as delivered (at most kLastPathLimit bytes).
    std::string lastPath;
    bool hasPosition = false;
    KnownPosition position;
    // Relay detail the size bound folded away: how many relay entries and their packets.
    std::uint64_t foldedRelays = 0;
    std::uint64_t foldedPackets = 0;
    // In order of first use.
    RelayUses relays;
};

// A hostile feed cannot make one station's row large.
inline constexpr std::size_t kLastPathLimit = 512;

} // namespace relaywatch
