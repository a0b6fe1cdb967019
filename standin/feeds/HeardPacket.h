#pragma once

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
};

} // namespace relaywatch
