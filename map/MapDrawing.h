#pragma once

#include "host/HostMap.h"

#include <cstdint>
#include <string>
#include <variant>

namespace relaywatch {

// One DrawText call as the map received it.
struct MapText {
    std::string text;
    float x = 0;
    float y = 0;
    HostColour colour = 0;
    std::string fontName;
    std::int16_t fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    bool operator==(const MapText&) const = default;
};

// One DrawLine call as the map received it.
struct MapLine {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    HostColour colour = 0;
    std::int32_t style = kSolidLine;

    bool operator==(const MapLine&) const = default;
};

// Something the add-on drew on the map.
using MapItem = std::variant<MapText, MapLine>;

} // namespace relaywatch
