/*
 * Checks the calculations behind the map's grid: the spacing of its lines, the texts for lines and
 * positions, and which labels are kept. Angles are in minutes of arc, so 51 * 60 + 30 is 51
 * degrees 30, and the sign picks the hemisphere letter. positionText takes longitude first but
 * prints latitude first.
 */
#include "map/MapGrid.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

TEST(MapGridTest, StepLeavesRoomBetweenLines)
{
    EXPECT_EQ(gridStep(100, 70), 1.0);
    EXPECT_EQ(gridStep(10, 70), 10.0);
    // At 1 pixel per minute a step of 60 would fall short of the 70 wanted, so the next one, 120,
    // is used.
    EXPECT_EQ(gridStep(1, 70), 120.0);
    EXPECT_EQ(gridStep(1000, 70), 0.1);
    // Even 2700 minutes, 45 degrees, is only 2.7 pixels here: the step stops growing there.
    EXPECT_EQ(gridStep(0.001, 70), 2700.0);
}

TEST(MapGridTest, LabelsInDegreesAndMinutes)
{
    struct Case {
        double minutes;
        bool latitude;
        const char* label;
    };
    // Zero has no letter, minutes are padded to two digits, and 29.99999 is rounded before
    // printing.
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

namespace {

TEST(MapGridTest, LabelsKeptOnlyWhollyInsideAndApart)
{
    const std::vector<LabelBox> reserved { { 500, 0, 100, 50 } }; // a legend at the top right
    struct Case {
        LabelBox box;
        bool kept;
        const char* why;
    };
    // Order matters, as a kept box blocks later ones. A dropped box does not: the one at 390
    // overlaps the one at 386, which is still kept. Its bottom, 386 + 14, is exactly 400, and
    // touching counts as inside.
    const Case cases[] = {
        { { 4, 100, 60, 14 }, true, "inside" },
        { { 4, 108, 60, 14 }, false, "over the one before" },
        { { 4, -3, 60, 14 }, false, "cut at the top" },
        { { 560, 200, 60, 14 }, false, "cut at the right" },
        { { -1, 200, 60, 14 }, false, "cut at the left" },
        { { 10, 390, 60, 14 }, false, "cut at the bottom" },
        { { 10, 386, 60, 14 }, true, "touching the bottom" },
        { { 520, 40, 40, 14 }, false, "under the legend" },
        { { 64, 100, 60, 14 }, true, "touching the first one's side" },
    };
    std::vector<LabelBox> boxes;
    for (const Case& c : cases)
        boxes.push_back(c.box);
    const std::vector<bool> kept = placeLabels(boxes, reserved, 600, 400);
    ASSERT_EQ(kept.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(kept[i], cases[i].kept) << cases[i].why;
}

TEST(MapGridTest, PositionTextForTheStatusBar)
{
    EXPECT_EQ(positionText(-7.5, 51 * 60 + 30.123), "51\u00b030.12'N 0\u00b007.50'W");
    // 59.999 rounds to 60.00, which carries into the degrees and gives 180.
    EXPECT_EQ(
        positionText(179 * 60 + 59.999, -(33 * 60 + 52.13)), "33\u00b052.13'S 180\u00b000.00'E");
    // A tiny negative longitude that rounds to zero gets E, not W.
    EXPECT_EQ(positionText(-0.001, 0.004), "0\u00b000.00'N 0\u00b000.00'E");
}

} // namespace
