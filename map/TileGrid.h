#pragma once

#include "map/MapProjection.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <vector>

namespace relaywatch {

// One slippy-map tile: zoom z, column x (0 at 180 W) and row y (0 at the north edge), each
// within 0 .. 2^z - 1.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;

    auto operator<=>(const TileKey&) const = default;
};

// A tile and where its top left corner lands in the view; size is its side in pixels.
// Where the world is narrower than the view the same tile shows more than once.
struct TileSlot {
    TileKey key;
    double left = 0;
    double top = 0;
    double size = 0;
};

// The tile zoom that draws a view at zoom: the nearest whole zoom, within 0 .. maxZoom.
int tileZoomFor(double zoom, int maxZoom);

// Every slot of zoom z that the view touches, row by row from the top left.
std::vector<TileSlot> tileSlots(const MapProjection& view, int z);

// The tiles to fetch for the view at zoom z, each once: the view's own tiles first, nearest
// the centre first, then the ring of tiles just outside them (ring false leaves it out).
std::vector<TileKey> wantedTiles(const MapProjection& view, int z, bool ring);

} // namespace relaywatch

template <> struct std::hash<relaywatch::TileKey> {
    std::size_t operator()(const relaywatch::TileKey& key) const noexcept
    {
        return (std::size_t(key.z) << 58) ^ (std::size_t(key.x) << 29) ^ std::size_t(key.y);
    }
};
