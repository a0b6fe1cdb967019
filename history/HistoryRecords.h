#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace relaywatch {

// Seconds since 1970-01-01 00:00:00 UTC.
using UtcSeconds = std::int64_t;

// One station's use of one relay.
struct RelayUse {
    // The relay's name id (RelayHistory::relayName).
    std::uint32_t relay = 0;
    // The TNC port of the last packet heard on the air through this relay; 0 for none.
    int port = 0;
    std::uint64_t packets = 0;
    // Of packets: heard on the air, and through the internet (the rest said neither).
    std::uint64_t radioPackets = 0;
    std::uint64_t internetPackets = 0;
    UtcSeconds firstHeard = 0;
    UtcSeconds lastHeard = 0;
};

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
    std::vector<RelayUse> relays;
};

// A hostile feed cannot make one station's row large.
inline constexpr std::size_t kLastPathLimit = 512;

} // namespace relaywatch
