/*
 * Exercises placeMapLabels, which takes label requests, obstacle boxes and the view's size, and
 * returns one placement per request in the same order, with a box, a text origin and a leader
 * flag. The helpers rebuild the area to keep free round each point and measure how far a label
 * ended up from its own point. Most cases therefore check rules, such as no overlap and staying in
 * view, and not exact coordinates. The last case shows what gives way when no spot satisfies them.
 */
#include "map/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace relaywatch;

namespace {

constexpr double kWidth = 800;
constexpr double kHeight = 600;

LabelRequest labelAt(double x, double y, double width = 40)
{
    return { x, y, width, 11, 3 };
}

LabelBox pointBox(const LabelRequest& label)
{
    // Eight by eight, centred on the point: (100, 200) gives 96 to 104 across and 196 to 204 down.
    return { label.x - 4, label.y - 4, 8, 8 };
}

double distance(const LabelPlacement& placed, const LabelRequest& label)
{
    // Clamping moves the point to the nearest spot of the box, so a point inside gives 0. For
    // (100, 200) and a box spanning 105 to 145 and 180 to 194, dx is 5, dy is -6 and the result
    // about 7.8.
    const double dx
        = std::clamp(label.x, placed.box.left, placed.box.left + placed.box.width) - label.x;
    const double dy
        = std::clamp(label.y, placed.box.top, placed.box.top + placed.box.height) - label.y;
    return std::hypot(dx, dy);
}

// No two placed labels overlap, and no label covers any point.
void expectClear(const std::vector<LabelRequest>& labels, const std::vector<LabelPlacement>& placed)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loops from
    // indexing past the end.
    ASSERT_EQ(placed.size(), labels.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // This runs over all points, including the label's own, which it may not cover either.
        for (std::size_t j = 0; j < labels.size(); ++j) {
            EXPECT_FALSE(placed[i].box.overlaps(pointBox(labels[j])))
                << "label " << i << " covers point " << j;
            if (j < i) {
                EXPECT_FALSE(placed[i].box.overlaps(placed[j].box)) << "labels " << j << ", " << i;
            }
        }
    }
}

TEST(LabelPlacementTest, AFreeLabelSitsRightOfAndAboveItsPoint)
{
    const std::vector<LabelRequest> labels { labelAt(100, 200) };
    const auto placed = placeMapLabels(labels, {}, kWidth, kHeight);
    ASSERT_EQ(placed.size(), 1u);
    // Five right of the point and five above it, as y grows downwards.
    EXPECT_EQ(placed[0].originX, 105);
    EXPECT_EQ(placed[0].originY, 195);
    EXPECT_FALSE(placed[0].leader);
}

// DIGI8 a few pixels from DIGI2, IGATE3: over IGATE1: as a busy plot draws them.
TEST(LabelPlacementTest, NearbyLabelsMoveApartAndCoverNoPoint)
{
    // In their usual places the first two texts would start at 305 and 309 and, 38 wide, run into
    // each other.
    const std::vector<LabelRequest> labels { labelAt(300, 300, 38), labelAt(304, 302, 38),
        labelAt(500, 100, 52), labelAt(498, 104, 52) };
    const auto placed = placeMapLabels(labels, {}, kWidth, kHeight);
    expectClear(labels, placed);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_FALSE(placed[i].leader) << i;
        EXPECT_LT(distance(placed[i], labels[i]), 12) << i;
    }
}

TEST(LabelPlacementTest, LabelsKeepClearOfGridLabelsAndTheLegend)
{
    const std::vector<LabelRequest> labels { labelAt(100, 200), labelAt(760, 20) };
    // The second box holds the point (760, 20) itself and reaches the top and right edges of the
    // view, so that label has to go at least 40 away, below or to the left.
    const std::vector<LabelBox> obstacles { { 100, 180, 60, 14 }, { 700, 0, 100, 60 } };
    const auto placed = placeMapLabels(labels, obstacles, kWidth, kHeight);
    expectClear(labels, placed);
    for (const auto& label : placed) {
        for (const LabelBox& obstacle : obstacles)
            EXPECT_FALSE(label.box.overlaps(obstacle));
    }
}

TEST(LabelPlacementTest, LabelsStayInsideTheView)
{
    // Each point is close to an edge: 60 wide from 795, the first label would end at 855, beyond
    // the view's 800.
    const std::vector<LabelRequest> labels { labelAt(kWidth - 10, 300, 60), labelAt(300, 6),
        labelAt(10, kHeight - 4) };
    const auto placed = placeMapLabels(labels, {}, kWidth, kHeight);
    for (const auto& label : placed) {
        EXPECT_GE(label.box.left, 0);
        EXPECT_GE(label.box.top, 0);
        EXPECT_LE(label.box.left + label.box.width, kWidth);
        EXPECT_LE(label.box.top + label.box.height, kHeight);
    }
    EXPECT_LT(placed[0].originX, kWidth - 10); // to the left of its point
}

TEST(LabelPlacementTest, ACrowdGetsLeaderLinesOnceTheNearSpotsAreTaken)
{
    std::vector<LabelRequest> labels;
    // All twelve points fall within 400 to 402 by 300 to 301, so they compete for the same near
    // spots.
    for (int i = 0; i < 12; ++i)
        labels.push_back(labelAt(400 + (i % 3), 300 + (i % 2), 36));
    const auto placed = placeMapLabels(labels, {}, kWidth, kHeight);
    expectClear(labels, placed);
    int leaders = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        leaders += placed[i].leader;
        // Near ones have none; far ones all do.
        EXPECT_EQ(placed[i].leader, distance(placed[i], labels[i]) > 12) << i;
    }
    EXPECT_GT(leaders, 0);
    EXPECT_FALSE(placed[0].leader); // the first keeps its usual place
}

TEST(LabelPlacementTest, WithNoFreeSpotALabelStaysNearItsPoint)
{
    // Points everywhere round the label's: every spot covers one.
    std::vector<LabelRequest> labels { labelAt(400, 300) };
    // Points 8 apart, each with an 8 by 8 box, leave no gap between them, so a label box anywhere
    // near (400, 300) overlaps some of them.
    for (double y = 200; y <= 400; y += 8) {
        for (double x = 250; x <= 550; x += 8)
            labels.push_back({ x, y, 0, 0, 0 });
    }
    const auto placed = placeMapLabels(labels, {}, kWidth, kHeight);
    ASSERT_EQ(placed.size(), labels.size());
    // Covering a point is accepted here in preference to a distant place with a leader line.
    EXPECT_FALSE(placed[0].leader);
    EXPECT_LT(distance(placed[0], labels[0]), 12);
}

} // namespace
