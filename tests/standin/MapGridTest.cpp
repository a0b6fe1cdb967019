/*
 * Checks how far apart the map's grid lines are, in minutes of arc for a given scale and smallest
 * gap, and how a line's position becomes its label.
 */
#include "MapGrid.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

TEST(MapGridTest, StepLeavesRoomBetweenLines)
{
    EXPECT_EQ(gridStep(100, 70), 1.0);
    EXPECT_EQ(gridStep(10, 70), 10.0);
    EXPECT_EQ(gridStep(1, 70), 120.0);
    EXPECT_EQ(gridStep(1000, 70), 0.1);
    // A step of 2700 minutes is 45 degrees. At this scale it spans only 2.7, so the gap of 70 is
    // not kept.
    EXPECT_EQ(gridStep(0.001, 70), 2700.0);
}

TEST(MapGridTest, LabelsInDegreesAndMinutes)
{
    struct Case {
        double minutes;
        bool latitude;
        const char* label;
    };
    const Case cases[] = {
        { 51 * 60 + 30, true, "51\u00b030'N" },
        { -(51 * 60 + 30), true, "51\u00b030'S" },
        { -7.5, false, "0\u00b007.5'W" },
        { 180 * 60, false, "180\u00b000'E" },
        { 0, true, "0\u00b000'" },
        { 0, false, "0\u00b000'" },
        { 29.99999, true, "0\u00b030'N" },
        { -0.1, false, "0\u00b000.1'W" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(gridLabel(c.minutes, c.latitude), c.label) << c.minutes;
}

} // namespace
