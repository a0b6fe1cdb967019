#pragma once

#include "aprs/AprsPosition.h"

#include <cstddef>
#include <string>

namespace relaywatch {

// One packet as a feed heard it, before the host turns it into a beacon.
struct HeardPacket {
    enum class Path {
        Internet, // APRS-IS, or a capture line that came through the internet
        Radio, // a KISS TNC, or a capture line heard on the air
    };
    // Whether a feed already looked for the packet's position (decodePacketPosition).
    enum class PositionState {
        NotDecoded, // the host decodes it
        None, // the packet carries no valid position
        Found, // held in position
    };

    // TNC2 monitor text "SRC>DST,PATH:information", bytes exactly as heard.
    std::string tnc2;
    Path path = Path::Internet;
    // The TNC port the frame came in on, counted from 1 (radio packets only).
    int port = 1;
    // Where the source call and the address part end (the first ">" and ":") when the feed
    // already found tnc2 to be a packet, so the host need not look again; colon 0 when not
    // known.
    std::size_t mark = 0;
    std::size_t colon = 0;
    PositionState positionState = PositionState::NotDecoded;
    // When positionState is Found: the position, kept by the feed beside the packet (so the
    // packet stays small where it is queued) and valid while the packet is handed on.
    const AprsPosition* position = nullptr;
};

// Looks for the position packet carries: decodes it into room and notes what was found in
// packet's positionState and position. Touches nothing but its arguments, so any thread may
// call it. REQUIRES: packet.mark and packet.colon are the split of packet.tnc2 (colon != 0).
void decodePacketPosition(HeardPacket& packet, AprsPosition& room);

} // namespace relaywatch
