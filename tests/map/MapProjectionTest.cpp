/*
 * Pins down how a view turns map positions into pixels and back, how it fits points and zooms, and
 * how it lines up with the tile grid. Positions are minutes of arc, x for longitude and y for
 * latitude, so values given in degrees pass through degrees() first. viewOf builds a view with a
 * known centre and zoom; the fit tests set just a viewport, because fit itself chooses the rest.
 * Expected values are worked out by hand or come from converting a point there and back.
 */
#include "map/MapProjection.h"
#include "map/TileGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace relaywatch;

namespace {

// Serves for pixels and for minutes of arc alike; it absorbs floating-point rounding and nothing
// larger.
constexpr double kNear = 1e-6;

// The viewport goes in before the view, because the height decides how near a pole the centre may
// lie (see LatitudeIsClampedToTheMercatorLimit).
MapProjection viewOf(int width, int height, MapPosition centre, double zoom)
{
    MapProjection view;
    view.setViewport(width, height);
    view.setView(centre, zoom);
    return view;
}

// Map positions count 60 to the degree: 51 degrees north is 3060.
double degrees(double d)
{
    return d * 60;
}

TEST(MapProjectionTest, NorthIsUpAndEastIsRight)
{
    const MapProjection view = viewOf(400, 300, { degrees(-10), degrees(51) }, 8);
    const ScreenPoint centre = view.toScreen(degrees(-10), degrees(51));
    EXPECT_NEAR(centre.x, 200, kNear);
    EXPECT_NEAR(centre.y, 150, kNear);
    // Screen y grows downwards, so the point further north has the smaller y.
    EXPECT_LT(view.toScreen(degrees(-10), degrees(52)).y, centre.y);
    EXPECT_GT(view.toScreen(degrees(-9), degrees(51)).x, centre.x);
    // Mercator: a minute of latitude at 51 degrees is longer on the screen than one of
    // longitude, by the secant of the latitude.
    EXPECT_NEAR(view.xScale() / view.scale(), std::cos(51 * M_PI / 180), 1e-9);
    // The world is 256 pixels wide at zoom 0 and doubles with each zoom: 256 * 2^8 = 65536 at zoom
    // 8.
    EXPECT_NEAR(view.worldSize(), 256 * 256, kNear);
}

TEST(MapProjectionTest, ScreenAndMapRoundTripAtManyZoomsAndLatitudes)
{
    struct Case {
        MapPosition centre; // degrees
        double zoom;
        MapPosition point; // degrees
    };
    const Case cases[] = {
        { { -1.25, 52.5 }, 12, { -1.3, 52.52 } },
        { { 0, 0 }, 3, { 30, -20 } },
        { { 20, 84.9 }, 6, { 20.3, 85.0 } },
        { { -60, -84.9 }, 6, { -60.5, -85.0 } },
        { { 179.9, -17 }, 10, { -179.95, -17.05 } }, // across the 180 degree meridian
        { { -179.9, 65 }, 7, { 179.5, 65.5 } },
        { { 10, 45 }, 18.5, { 10.0003, 45.0002 } },
        { { 10, 45 }, 0, { -120, 60 } },
    };
    for (const Case& c : cases) {
        const MapProjection view
            = viewOf(800, 600, { degrees(c.centre.x), degrees(c.centre.y) }, c.zoom);
        const ScreenPoint screen = view.toScreen(degrees(c.point.x), degrees(c.point.y));
        // The points are chosen to fall inside the view. In the last case the world is 256 pixels
        // wide, so 130 degrees west of the centre is 92 pixels left of it, at about x = 308.
        EXPECT_TRUE(screen.x >= 0 && screen.x <= 800 && screen.y >= 0 && screen.y <= 600)
            << c.point.x << " " << c.point.y << " at " << screen.x << "," << screen.y;
        const MapPosition back = view.toMap(screen.x, screen.y);
        // Compared without unwrapping: a point seen across the meridian has to come back as
        // -179.95, not as 180.05.
        EXPECT_NEAR(back.x, degrees(c.point.x), 1e-6) << c.point.x;
        EXPECT_NEAR(back.y, degrees(c.point.y), 1e-6) << c.point.y;
    }
}

TEST(MapProjectionTest, LatitudeIsClampedToTheMercatorLimit)
{
    // World y runs from 0 at the northern limit to 1 at the southern. A pole has no finite
    // Mercator y, so it is taken as the limit.
    EXPECT_NEAR(MapProjection::worldY(degrees(90)), 0, 1e-12);
    EXPECT_NEAR(MapProjection::worldY(degrees(-90)), 1, 1e-12);
    EXPECT_NEAR(MapProjection::latitudeOf(0), degrees(MapProjection::kMaxLatitude), 1e-9);
    EXPECT_NEAR(MapProjection::latitudeOf(1), -degrees(MapProjection::kMaxLatitude), 1e-9);
    // A pole lands on the world's edge, not beyond it.
    const MapProjection view = viewOf(800, 600, { 0, degrees(80) }, 2);
    EXPECT_NEAR(view.toScreen(0, degrees(90)).y, view.toScreen(0, degrees(85.0511287798)).y, 1e-6);
    // The view shows nothing beyond the limit: its top edge is at most the limit.
    EXPECT_LE(view.toMap(0, 0).y, degrees(MapProjection::kMaxLatitude) + kNear);
    // At zoom 2 the world is 1024 pixels high and 80 degrees lies about 115 below its top. Half
    // the view is 300, so the centre has to move south until the top edge meets the limit.
    EXPECT_NEAR(view.toMap(0, 0).y, degrees(MapProjection::kMaxLatitude), 1e-6);
    // Zoomed out so far that the world is shorter than the view: the equator in the middle.
    const MapProjection world = viewOf(800, 600, { 0, degrees(70) }, 0);
    // The world is 256 pixels high in a view of 600, so the asked-for 70 degrees gives way and the
    // equator sits at 600 / 2.
    EXPECT_NEAR(world.toScreen(0, 0).y, 300, kNear);
}

TEST(MapProjectionTest, LongitudeWrapsAtTheDateLine)
{
    const MapProjection view = viewOf(800, 600, { degrees(179.5), degrees(-18) }, 8);
    // 179.5 W is one degree east of 179.5 E.
    const ScreenPoint east = view.toScreen(degrees(179.5), degrees(-18));
    const ScreenPoint across = view.toScreen(degrees(-179.5), degrees(-18));
    // xScale is in pixels per minute of longitude, hence the 60 for one degree.
    EXPECT_NEAR(across.x - east.x, view.xScale() * 60, 1e-6);
    // Pixel 799 is 399 right of the centre. At 65536 / 360 = 182 pixels a degree that is 2.19
    // degrees, so 181.69 has to come back as -178.31.
    EXPECT_GE(view.toMap(799, 300).x, -degrees(180));
    EXPECT_LT(view.toMap(799, 300).x, 0); // west longitudes right of the meridian
    // A line across the meridian takes the short way.
    const auto [a, b]
        = view.lineToScreen(degrees(179.5), degrees(-18), degrees(-179.5), degrees(-18));
    EXPECT_NEAR(b.x - a.x, view.xScale() * 60, 1e-6);
    // Drawn the other way the line heads west: the same length, with the sign turned.
    const auto [c, d]
        = view.lineToScreen(degrees(-179.5), degrees(-18), degrees(179.5), degrees(-18));
    EXPECT_NEAR(d.x - c.x, -view.xScale() * 60, 1e-6);
}

// Tile and pixel worked out by hand from the slippy-map formulas:
// x = (lon + 180) / 360 * 2^z, y = (1 - asinh(tan(lat)) / pi) / 2 * 2^z, pixel = fraction * 256.
TEST(MapProjectionTest, TownsLandOnTheirTilePixel)
{
    struct Town {
        const char* name;
        double lat;
        double lon;
        int z;
        int tileX;
        int tileY;
        double pixelX;
        double pixelY;
    };
    // London's column, for example: (180 - 0.1278) / 360 * 1024 = 511.6365, so tile 511, and
    // 0.6365 * 256 = 162.94 pixels into it.
    const Town towns[] = {
        { "London", 51.5074, -0.1278, 10, 511, 340, 162.94, 129.57 },
        { "Sydney", -33.8688, 151.2093, 12, 3768, 2457, 109.01, 250.33 },
        { "Reykjavik", 64.1466, -21.9426, 8, 112, 68, 101.47, 8.98 },
        { "Suva", -18.1248, 178.4501, 6, 63, 35, 185.46, 70.99 },
        { "Longyearbyen", 78.2232, 15.6267, 14, 8903, 2268, 48.25, 74.96 },
    };
    for (const Town& town : towns) {
        // A view somewhat off the town, at the tile's own zoom.
        const MapProjection view
            = viewOf(700, 500, { degrees(town.lon + 0.001), degrees(town.lat - 0.001) }, town.z);
        const ScreenPoint at = view.toScreen(degrees(town.lon), degrees(town.lat));
        const std::vector<TileSlot> slots = tileSlots(view, town.z);
        const auto slot = std::find_if(slots.begin(), slots.end(), [&](const TileSlot& s) {
            return s.key == TileKey { town.z, town.tileX, town.tileY };
        });
        // Has to stop the test here, because slot is dereferenced below.
        ASSERT_NE(slot, slots.end()) << town.name;
        EXPECT_NEAR(slot->size, 256, kNear);
        // Both values are view pixels, so their difference is the place inside the tile wherever
        // the view is centred. The tolerance matches the table's two decimals.
        EXPECT_NEAR(at.x - slot->left, town.pixelX, 0.01) << town.name;
        EXPECT_NEAR(at.y - slot->top, town.pixelY, 0.01) << town.name;
    }
}

TEST(MapProjectionTest, FitShowsEveryPointInsideTheMargins)
{
    MapProjection view;
    view.setViewport(500, 400);
    const std::vector<MapPosition> points { { -600, 3060 }, { -300, 3120 }, { -450, 3000 } };
    // In the order left, top, right, bottom. They leave 500 - 90 = 410 by 400 - 40 = 360 pixels
    // for the points.
    const ScreenMargins margins { 10, 30, 80, 10 };
    view.fit(points, margins);
    // Each bound starts beyond any pixel expected here, so the first point replaces all four.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const MapPosition& p : points) {
        const ScreenPoint s = view.toScreen(p.x, p.y);
        left = std::min(left, s.x);
        right = std::max(right, s.x);
        top = std::min(top, s.y);
        bottom = std::max(bottom, s.y);
    }
    EXPECT_GE(left, margins.left - kNear);
    EXPECT_LE(right, 500 - margins.right + kNear);
    EXPECT_GE(top, margins.top - kNear);
    EXPECT_LE(bottom, 400 - margins.bottom + kNear);
    // As large as fits: one of the two spans fills its room.
    const bool fillsWidth = std::abs((right - left) - (500 - 90)) < 1e-3;
    const bool fillsHeight = std::abs((bottom - top) - (400 - 40)) < 1e-3;
    EXPECT_TRUE(fillsWidth || fillsHeight);
}

TEST(MapProjectionTest, FitAcrossTheDateLineTakesTheShortWay)
{
    MapProjection view;
    view.setViewport(600, 400);
    // From 178 east to 179 west is three degrees, with its middle at 179.5. Over 600 pixels that
    // fits at a zoom of about 8.1; the long way round would fit at about 1.2.
    view.fit({ { degrees(178), degrees(-17) }, { degrees(-179), degrees(-18) } }, {});
    // Three degrees across, not 357.
    EXPECT_GT(view.zoom(), 6);
    EXPECT_NEAR(std::abs(view.centre().x), degrees(179.5), 1e-6);
    for (const double lon : { 178.0, -179.0 }) {
        const ScreenPoint p = view.toScreen(degrees(lon), degrees(-17.5));
        EXPECT_TRUE(p.x >= -kNear && p.x <= 600 + kNear) << lon << " at " << p.x;
    }
}

TEST(MapProjectionTest, FitOfALonePointCentresIt)
{
    MapProjection view;
    view.setViewport(300, 300);
    // Two equal points span nothing, so no scale follows from them and the fixed zoom for a lone
    // point applies.
    view.fit({ { 100, 200 }, { 100, 200 } }, {});
    const ScreenPoint p = view.toScreen(100, 200);
    EXPECT_NEAR(p.x, 150, kNear);
    EXPECT_NEAR(p.y, 150, kNear);
    EXPECT_EQ(view.zoom(), MapProjection::kLonePointZoom);

    // No points, or none finite: the view stays where it was.
    const MapPosition before = view.centre();
    view.fit({}, {});
    // One coordinate that is not finite is enough to discard a point, even when the other is good.
    view.fit({ { NAN, 0 }, { 0, INFINITY } }, {});
    EXPECT_EQ(view.centre().x, before.x);
    EXPECT_EQ(view.centre().y, before.y);
    EXPECT_EQ(view.zoom(), MapProjection::kLonePointZoom);
}

TEST(MapProjectionTest, ZoomKeepsThePointUnderTheCursor)
{
    MapProjection view = viewOf(640, 480, { 300, 3150 }, 8);
    const MapPosition under = view.toMap(100, 400);
    // The first argument is a factor on the scale, not a zoom step: doubling adds log2(2) = 1 to
    // the zoom.
    view.zoomAt(2, 100, 400);
    EXPECT_NEAR(view.zoom(), 9, kNear);
    const ScreenPoint after = view.toScreen(under.x, under.y);
    EXPECT_NEAR(after.x, 100, 1e-6);
    EXPECT_NEAR(after.y, 400, 1e-6);

    view.zoomAt(1e12, 0, 0);
    EXPECT_EQ(view.zoom(), MapProjection::kMaxZoom);
    view.zoomAt(1e-12, 0, 0);
    EXPECT_EQ(view.zoom(), MapProjection::kMinZoom);
    // Factors that give no finite zoom are ignored. Starting at the minimum shows it for infinity,
    // which would otherwise end at the maximum. The casts give the list a single element type, as
    // NAN and INFINITY are floats.
    for (const double bad : { 0.0, -2.0, double(NAN), double(INFINITY) }) {
        view.zoomAt(bad, 0, 0);
        EXPECT_EQ(view.zoom(), MapProjection::kMinZoom);
    }
}

TEST(MapProjectionTest, ScaleFollowsZoomAndLatitude)
{
    // 156543.03 m per pixel at zoom 0 on the equator, halved with every zoom.
    EXPECT_NEAR(viewOf(256, 256, { 0, 0 }, 0).metresPerPixel(), 156543.03, 0.01);
    EXPECT_NEAR(viewOf(800, 600, { 0, 0 }, 10).metresPerPixel(), 152.874, 0.001);
    // The scale shrinks with the cosine of the latitude, and cos(60 degrees) = 0.5 halves the
    // value at the equator.
    EXPECT_NEAR(viewOf(800, 600, { 0, degrees(60) }, 10).metresPerPixel(), 76.437, 0.001);
}

} // namespace
