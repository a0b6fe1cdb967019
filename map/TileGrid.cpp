/*
 * Works out which web-map tiles a view covers at a given zoom. rangeOf turns the view's pixel
 * edges into a range of columns and rows, and both public tile lists are built from it: one places
 * tiles in pixels, the other gives an order to fetch them in. Columns stay unwrapped through the
 * arithmetic, so positions and distances run smoothly across the 180 degree meridian, and are
 * wrapped only when a key is made. Nothing is kept between calls.
 */
#include "map/TileGrid.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace relaywatch {

namespace {

// The columns and rows of zoom z that the view touches, widened by extra on each side.
// Columns are not wrapped; rows are kept within the world.
struct TileRange {
    // The defaults describe an empty range: last lies below first, so loops over it do nothing.
    long firstColumn = 0;
    long lastColumn = -1;
    long firstRow = 0;
    long lastRow = -1;
};

TileRange rangeOf(const MapProjection& view, int z, long extra)
{
    const double tiles = std::exp2(z);
    const double world = view.worldSize();
    const MapPosition centre = view.centre();
    // Tile coordinates of the view's edges, measured from the centre so nothing wraps.
    const double cu = MapProjection::worldX(centre.x) * tiles;
    const double cv = MapProjection::worldY(centre.y) * tiles;
    // Tiles per screen pixel: at z 2 with a world 1024 pixels wide this is 4 / 1024, so a view 512
    // pixels wide spans 2 tiles.
    const double perPixel = tiles / world;
    const double left = cu - view.width() / 2.0 * perPixel;
    const double right = cu + view.width() / 2.0 * perPixel;
    const double top = cv - view.height() / 2.0 * perPixel;
    const double bottom = cv + view.height() / 2.0 * perPixel;
    // An edge a rounding error past a tile's border does not take in the next tile.
    constexpr double kSlack = 1e-6;
    TileRange range;
    // With edges at 1.5 and 3.5 the columns are 1 to 3. A right edge at exactly 3.0 gives 2, as
    // column 3 only starts there.
    range.firstColumn = static_cast<long>(std::floor(left + kSlack)) - extra;
    range.lastColumn = static_cast<long>(std::ceil(right - kSlack)) - 1 + extra;
    const long last = static_cast<long>(tiles) - 1;
    range.firstRow = std::max(0L, static_cast<long>(std::floor(top + kSlack)) - extra);
    range.lastRow = std::min(last, static_cast<long>(std::ceil(bottom - kSlack)) - 1 + extra);
    return range;
}

int wrapColumn(long column, int z)
{
    const long tiles = 1L << z;
    // The remainder of a negative column is negative in C++, hence the second step: at z 2, column
    // -1 gives -1, then 3; column 5 gives 1.
    return static_cast<int>(((column % tiles) + tiles) % tiles);
}

} // namespace

int tileZoomFor(double zoom, int maxZoom)
{
    // lround has no defined result for NaN or infinity, so these are caught first.
    if (!std::isfinite(zoom))
        return 0;
    return static_cast<int>(std::clamp(std::lround(zoom), 0L, static_cast<long>(maxZoom)));
}

std::vector<TileSlot> tileSlots(const MapProjection& view, int z)
{
    const TileRange range = rangeOf(view, z, 0);
    const double tiles = std::exp2(z);
    const double size = view.worldSize() / tiles;
    const MapPosition centre = view.centre();
    const double cu = MapProjection::worldX(centre.x) * tiles;
    const double cv = MapProjection::worldY(centre.y) * tiles;
    std::vector<TileSlot> slots;
    for (long row = range.firstRow; row <= range.lastRow; ++row) {
        for (long column = range.firstColumn; column <= range.lastColumn; ++column) {
            // The key takes the wrapped column but the position the unwrapped one, so each repeat
            // of the world gets its own place.
            slots.push_back({ { z, wrapColumn(column, z), static_cast<int>(row) },
                view.width() / 2.0 + (column - cu) * size, view.height() / 2.0 + (row - cv) * size,
                size });
        }
    }
    return slots;
}

std::vector<TileKey> wantedTiles(const MapProjection& view, int z, bool ring)
{
    const double tiles = std::exp2(z);
    const MapPosition centre = view.centre();
    const double cu = MapProjection::worldX(centre.x) * tiles;
    const double cv = MapProjection::worldY(centre.y) * tiles;
    std::vector<TileKey> result;
    std::set<TileKey> seen;
    const auto addRange = [&](const TileRange& range) {
        struct Candidate {
            double distance;
            TileKey key;
        };
        std::vector<Candidate> candidates;
        for (long row = range.firstRow; row <= range.lastRow; ++row) {
            for (long column = range.firstColumn; column <= range.lastColumn; ++column) {
                // Measured to the tile's middle, hence the 0.5. Squared distances sort the same as
                // real ones.
                const double dx = column + 0.5 - cu;
                const double dy = row + 0.5 - cv;
                candidates.push_back(
                    { dx * dx + dy * dy, { z, wrapColumn(column, z), static_cast<int>(row) } });
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        for (const Candidate& c : candidates) {
            // seen is shared by both calls: the wider range holds the view's tiles again, and only
            // its new ones are added.
            if (seen.insert(c.key).second)
                result.push_back(c.key);
        }
    };
    addRange(rangeOf(view, z, 0));
    if (ring)
        addRange(rangeOf(view, z, 1));
    return result;
}

} // namespace relaywatch
