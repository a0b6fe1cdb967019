#pragma once

#include <cstddef>
#include <string>

namespace relaywatch {

// One packet as a feed heard it, before the host turns it into a beacon.
struct HeardPacket {
    enum class Path {
        Internet, // APRS-IS, or a capture line that came through the internet
        Radio, // a KISS TNC, or a capture line heard on the air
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
};

} // namespace relaywatch
