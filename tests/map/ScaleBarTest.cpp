/*
 * Checks that scaleBar picks the longest round length fitting the given width, and returns its
 * label with its exact width in pixels.
 */
#include "map/ScaleBar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace relaywatch;

namespace {

// At 5 metres per pixel, 120 pixels hold 600 m, or 1969 ft. The lengths start with 1, 2 or 5, so
// the bars are 500 m and 1000 ft; below a mile the unit becomes feet.
TEST(ScaleBarTest, RoundLengthsThatFit)
{
    struct Case {
        double metresPerPixel;
        bool miles;
        const char* label;
        double pixels;
    };
    const Case cases[] = {
        { 152.874, false, "10 km", 10000 / 152.874 }, // 120 px hold 18.3 km
        { 152.874, true, "10 mi", 16093.44 / 152.874 },
        { 1000, false, "100 km", 100 },
        { 1000, true, "50 mi", 80467.2 / 1000 },
        { 5, false, "500 m", 100 },
        { 5, true, "1000 ft", 304.8 / 5 },
        { 0.3, false, "20 m", 20 / 0.3 },
        { 0.3, true, "100 ft", 30.48 / 0.3 },
        { 30000, false, "2000 km", 2000000 / 30000.0 },
        { 10, false, "1 km", 100 },
    };
    for (const Case& c : cases) {
        const ScaleBar bar = scaleBar(c.metresPerPixel, 120, c.miles);
        EXPECT_EQ(bar.label, c.label) << c.metresPerPixel;
        EXPECT_NEAR(bar.pixels, c.pixels, 1e-6) << c.metresPerPixel;
        EXPECT_LE(bar.pixels, 120 + 1e-9);
        EXPECT_GT(bar.pixels, 120 / 5.0 - 1e-9); // never less than a fifth of the room
    }
}

// Either argument being zero, negative, NaN or infinite gives zero width and an empty label.
TEST(ScaleBarTest, NoBarForNonsense)
{
    for (const double bad : { 0.0, -1.0, double(NAN), double(INFINITY) }) {
        EXPECT_EQ(scaleBar(bad, 120, false).pixels, 0);
        EXPECT_EQ(scaleBar(5, bad, true).label, "");
    }
}

} // namespace
