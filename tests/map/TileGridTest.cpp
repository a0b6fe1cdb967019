/*
 * Checks how a map view is turned into map tiles: which whole level serves a fractional zoom,
 * where the tiles lie on the screen, and which tiles to fetch in what order. The tests build a
 * projection with viewOf and hand it to tileSlots, which gives keys with pixel rectangles, or to
 * wantedTiles, which gives keys alone. Positions are in minutes of arc, longitude first, so { -75,
 * 3150 } is 1.25 degrees west, 52.5 north.
 */
#include "map/TileGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace relaywatch;

namespace {

MapProjection viewOf(int width, int height, MapPosition centre, double zoom)
{
    MapProjection view;
    view.setViewport(width, height);
    view.setView(centre, zoom);
    return view;
}

TEST(TileGridTest, TileZoomIsTheNearestWholeZoomInRange)
{
    EXPECT_EQ(tileZoomFor(10.49, 19), 10);
    EXPECT_EQ(tileZoomFor(10.5, 19), 11);
    EXPECT_EQ(tileZoomFor(-1, 19), 0);
    EXPECT_EQ(tileZoomFor(25, 19), 19);
    // NaN has no order among numbers and no defined conversion to int, so it needs a result of its
    // own: zoom 0.
    EXPECT_EQ(tileZoomFor(NAN, 19), 0);
}

TEST(TileGridTest, SlotsCoverTheViewWithoutGaps)
{
    struct Case {
        MapPosition centre;
        double zoom;
    };
    // The second view straddles the date line (10770 / 60 = 179.5 degrees east). The third is
    // wider than its world of 2 x 256 pixels. Zooms 7.3 and 5.6 draw the tiles of levels 7 and 6
    // scaled up and down.
    for (const Case& c : { Case { { -75, 3150 }, 10 }, Case { { 10770, -1080 }, 7.3 },
             Case { { 0, 0 }, 1 }, Case { { 0, 5100 }, 5.6 } }) {
        const MapProjection view = viewOf(640, 480, c.centre, c.zoom);
        const int z = tileZoomFor(c.zoom, 19);
        const std::vector<TileSlot> slots = tileSlots(view, z);
        ASSERT_FALSE(slots.empty());
        const int tiles = 1 << z;
        for (const TileSlot& slot : slots) {
            // Keys are wrapped into the world even where a slot lies past the date line; only the
            // pixel position tells the copies apart.
            EXPECT_GE(slot.key.x, 0);
            EXPECT_LT(slot.key.x, tiles);
            EXPECT_GE(slot.key.y, 0);
            EXPECT_LT(slot.key.y, tiles);
            EXPECT_LT(slot.left, 640);
            EXPECT_GT(slot.left + slot.size, 0);
        }
        // Every sampled pixel of the world lies in one slot.
        for (int px = 0; px < 640; px += 37) {
            for (int py = 0; py < 480; py += 41) {
                // The square Mercator world ends just past 85.05 degrees, and there are no tiles
                // beyond it.
                if (view.toMap(px, py).y >= 85.05 * 60 || view.toMap(px, py).y <= -85.05 * 60)
                    continue;
                const auto holders
                    = std::count_if(slots.begin(), slots.end(), [&](const TileSlot& s) {
                          // Half-open on both axes, so a pixel on a shared edge belongs to one
                          // slot, and an overlap would count two.
                          return px >= s.left && px < s.left + s.size && py >= s.top
                              && py < s.top + s.size;
                      });
                EXPECT_EQ(holders, 1) << px << "," << py << " zoom " << c.zoom;
            }
        }
    }
}

TEST(TileGridTest, WantedTilesAreTheViewThenOneRing)
{
    // 512 x 512 pixels centred on a tile corner at zoom 10: exactly 2 x 2 tiles, 4 x 4 with the
    // ring.
    const double u = 512.0 / 1024;
    // The corner between columns 511 and 512 and between rows 339 and 340, of the 1024 each way at
    // zoom 10.
    const double v = 340.0 / 1024;
    const MapProjection view
        = viewOf(512, 512, { MapProjection::longitudeOf(u), MapProjection::latitudeOf(v) }, 10);
    const std::vector<TileKey> viewOnly = wantedTiles(view, 10, false);
    const std::set<TileKey> inView(viewOnly.begin(), viewOnly.end());
    EXPECT_EQ(inView,
        (std::set<TileKey> {
            { 10, 511, 339 }, { 10, 512, 339 }, { 10, 511, 340 }, { 10, 512, 340 } }));
    const std::vector<TileKey> withRing = wantedTiles(view, 10, true);
    ASSERT_EQ(withRing.size(), 16u);
    // The view's own tiles come first.
    EXPECT_EQ(std::set<TileKey>(withRing.begin(), withRing.begin() + 4), inView);
    for (const TileKey& key : withRing) {
        EXPECT_GE(key.x, 510);
        EXPECT_LE(key.x, 513);
        EXPECT_GE(key.y, 338);
        EXPECT_LE(key.y, 341);
    }
}

TEST(TileGridTest, WantedTilesNearestTheCentreFirst)
{
    const MapProjection view = viewOf(1000, 300, { 600, 3000 }, 9);
    const std::vector<TileKey> wanted = wantedTiles(view, 9, false);
    const std::vector<TileSlot> slots = tileSlots(view, 9);
    const auto distance = [&](const TileKey& key) {
        for (const TileSlot& s : slots) {
            if (s.key == key)
                return std::hypot(s.left + s.size / 2 - 500, s.top + s.size / 2 - 150);
        }
        return 1e9;
    };
    // The tolerance lets tiles at equal distance stand in either order despite rounding.
    for (std::size_t i = 1; i < wanted.size(); ++i)
        EXPECT_LE(distance(wanted[i - 1]), distance(wanted[i]) + 1e-9);
}

TEST(TileGridTest, EdgesOfTheWorld)
{
    // Zoomed out, the world shows more than once across: each tile is wanted once.
    const MapProjection world = viewOf(1600, 600, { 0, 0 }, 1);
    // The world is 512 pixels wide here, so 1600 pixels repeat its columns, and the ring wraps
    // onto the same four keys.
    const std::vector<TileKey> wanted = wantedTiles(world, 1, true);
    EXPECT_EQ(std::set<TileKey>(wanted.begin(), wanted.end()).size(), wanted.size());
    EXPECT_EQ(wanted.size(), 4u);
    // Across the date line the columns wrap; at the top the ring stops at row 0.
    const MapProjection corner = viewOf(512, 512, { 180 * 60 - 1, 85 * 60 }, 4);
    const std::vector<TileKey> cornerTiles = wantedTiles(corner, 4, true);
    // The view touches columns 14, 15 and 0 and rows 0 and 1. The ring adds columns 13 and 1 and
    // row 2, which makes 5 x 3.
    EXPECT_EQ(cornerTiles.size(), 5u * 3u);
    for (const TileKey& key : cornerTiles) {
        EXPECT_TRUE(key.x >= 13 || key.x <= 1) << key.x;
        EXPECT_GE(key.y, 0);
        EXPECT_LE(key.y, 2);
    }
}

} // namespace
