/*
 * Checks how a view turns map positions into screen pixels and back. Each test sizes a view
 * through viewOf, places it with placeAt or fit, and compares what toScreen, toMap, scale or
 * centre then give with values worked out by hand. Map positions are minutes of longitude and
 * latitude with west negative, so 10 W, 51 N is (-600, 3060). The viewport size is set first,
 * since fitting and centring depend on it.
 */
#include "MapProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace relaywatch;

namespace {

// One tolerance serves both pixels and map minutes; it absorbs rounding in the conversions,
// nothing more.
constexpr double kNear = 1e-6;

MapProjection viewOf(int width, int height)
{
    MapProjection view;
    view.setViewport(width, height);
    return view;
}

TEST(MapProjectionTest, NorthIsUpAndEastIsRight)
{
    MapProjection view = viewOf(400, 300);
    view.placeAt({ -10 * 60.0, 51 * 60.0 }, 200, 150);
    const ScreenPoint centre = view.toScreen(-10 * 60.0, 51 * 60.0);
    EXPECT_NEAR(centre.x, 200, kNear);
    EXPECT_NEAR(centre.y, 150, kNear);
    // Screen y grows downwards, so the point one degree further north must have the smaller y.
    EXPECT_LT(view.toScreen(-10 * 60.0, 52 * 60.0).y, centre.y);
    EXPECT_GT(view.toScreen(-9 * 60.0, 51 * 60.0).x, centre.x);
    // At 51 degrees a minute of longitude is shorter than one of latitude.
    EXPECT_NEAR(view.xScale() / view.scale(), 0.62932, 1e-5);
}

TEST(MapProjectionTest, ScreenAndMapRoundTrip)
{
    MapProjection view = viewOf(640, 480);
    view.fit(
        [] {
            MapBox box;
            box.include(-30, 3050);
            box.include(120, 3130);
            return box;
        }(),
        {});
    // The point (0, 0) lies far outside the fitted box: the two conversions must undo each other
    // off the screen as well.
    for (const MapPosition at :
        { MapPosition { -30, 3050 }, MapPosition { 120, 3130 }, MapPosition { 0, 0 } }) {
        const ScreenPoint screen = view.toScreen(at.x, at.y);
        const MapPosition back = view.toMap(screen.x, screen.y);
        EXPECT_NEAR(back.x, at.x, kNear);
        EXPECT_NEAR(back.y, at.y, kNear);
    }
}

TEST(MapProjectionTest, FitShowsEveryPointInsideTheMargins)
{
    MapProjection view = viewOf(500, 400);
    MapBox box;
    box.include(-600, 3060); // 10 W, 51 N
    box.include(-300, 3120); //  5 W, 52 N
    box.include(-450, 3000);
    // The order is left, top, right, bottom: 10 + 80 leaves 410 of the 500 pixels across, and 30 +
    // 10 leaves 360 of the 400 down.
    const ScreenMargins margins { 10, 30, 80, 10 };
    view.fit(box, margins);
    // Start values beyond any pixel in the view, so the first point replaces all four.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const auto& [x, y] :
        { std::pair { -600.0, 3060.0 }, { -300.0, 3120.0 }, { -450.0, 3000.0 } }) {
        const ScreenPoint p = view.toScreen(x, y);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    EXPECT_GE(left, margins.left - kNear);
    EXPECT_LE(right, 500 - margins.right + kNear);
    EXPECT_GE(top, margins.top - kNear);
    EXPECT_LE(bottom, 400 - margins.bottom + kNear);
    // As large as fits: one of the two spans fills its room.
    const bool fillsWidth = std::abs((right - left) - (500 - 90)) < 1e-3;
    // The three points touch all four edges of the box, so their span on screen is the span of the
    // box itself.
    const bool fillsHeight = std::abs((bottom - top) - (400 - 40)) < 1e-3;
    EXPECT_TRUE(fillsWidth || fillsHeight);
}

TEST(MapProjectionTest, FitOfALonePointCentresIt)
{
    MapProjection view = viewOf(300, 300);
    MapBox box;
    box.include(100, 200);
    view.fit(box, {});
    const ScreenPoint p = view.toScreen(100, 200);
    EXPECT_NEAR(p.x, 150, kNear);
    EXPECT_NEAR(p.y, 150, kNear);
    // A lone point has no extent to derive a scale from, so kLonePointSpan minutes are spread over
    // the 300 pixels instead.
    EXPECT_NEAR(view.scale(), 300 / MapProjection::kLonePointSpan, kNear);

    const MapPosition before = view.centre();
    // An empty box holds nothing to show and must leave the view as it was, hence the exact
    // comparison.
    view.fit(MapBox {}, {});
    EXPECT_EQ(view.centre().x, before.x);
    EXPECT_EQ(view.centre().y, before.y);
}

TEST(MapProjectionTest, ZoomKeepsThePointUnderTheCursor)
{
    MapProjection view = viewOf(640, 480);
    MapBox box;
    box.include(0, 3000);
    box.include(600, 3300);
    view.fit(box, {});
    const MapPosition under = view.toMap(100, 400);
    const double scale = view.scale();
    view.zoomAt(2, 100, 400);
    EXPECT_NEAR(view.scale(), 2 * scale, kNear);
    const ScreenPoint after = view.toScreen(under.x, under.y);
    EXPECT_NEAR(after.x, 100, 1e-6);
    EXPECT_NEAR(after.y, 400, 1e-6);

    // Factors far out of range end exactly on the limits, so the scale can be compared without a
    // tolerance.
    view.zoomAt(1e12, 0, 0);
    EXPECT_EQ(view.scale(), MapProjection::kMaxScale);
    view.zoomAt(1e-12, 0, 0);
    EXPECT_EQ(view.scale(), MapProjection::kMinScale);
}

} // namespace
