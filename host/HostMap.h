#pragma once

#include <cstdint>
#include <string>

namespace relaywatch {

// Windows RGB values as the host takes them (0x00BBGGRR).
using HostColour = std::int32_t;
inline constexpr HostColour kHostRed = 255;
inline constexpr HostColour kHostGreen = 65280;
inline constexpr HostColour kHostYellow = 65535;

// What ClearDrawing(5) removes: everything the add-on has drawn.
inline constexpr std::int32_t kClearAddonDrawing = 5;
// The line style every plot passes to DrawLine.
inline constexpr std::int32_t kSolidLine = 0;

// Receives the host map's events. Implemented by the add-on.
class HostMapEvents {
public:
    virtual ~HostMapEvents() = default;
    // The visible area or scale of the map changed.
    virtual void MapHasChanged() = 0;
    // The host has redrawn its map; drawings of the add-on may need to be made again.
    virtual void MapRedrawn() = 0;
};

// The host's map. Points are map points: x the longitude and y the latitude, each in
// minutes of arc (degrees x 60, west and south negative).
// A failing call throws HostCallFailed (HostErrors.h).
class HostMap {
public:
    virtual ~HostMap() = default;

    // Draws text at (x, y). An empty fontName and fontSize 0 ask for the host's default font.
    virtual void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout)
        = 0;
    // Draws a line from (x1, y1) to (x2, y2).
    virtual void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style)
        = 0;
    // Removes earlier drawing; the add-on always passes kClearAddonDrawing.
    virtual void ClearDrawing(std::int32_t layers) = 0;

    // Connects the map's events to sink, or disconnects them with nullptr.
    // sink must outlive the connection.
    virtual void connectEvents(HostMapEvents* sink) = 0;
};

} // namespace relaywatch
