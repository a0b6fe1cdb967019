#pragma once

#include "map/MapGrid.h"

#include <vector>

namespace relaywatch {

// A map label to place: its point on the screen and its text's size (advance, and the ascent
// and descent of its font).
struct LabelRequest {
    double x = 0;
    double y = 0;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};

// Where a label went: the start of its baseline, its box, and whether it sits far enough from
// its point to need a leader line back to it.
struct LabelPlacement {
    double originX = 0;
    double originY = 0;
    LabelBox box;
    bool leader = false;
};

// How labels keep clear of each other and of the map's points.
struct LabelSpacing {
    double gap = 5; // from the point to the text
    double markerRadius = 3;
};

// Places each label, in the order given, where it covers no point (every request's, so no
// label hides another point), no label placed before it and none of the obstacles (grid
// labels, the legend, the scale): the first free spot of a few around its point, right and
// above it first as labels usually sit, then the same directions further out, with a leader
// line. A label with no free spot goes where it covers the least, near its point. Placements
// come back in the order of the requests.
std::vector<LabelPlacement> placeMapLabels(const std::vector<LabelRequest>& labels,
    const std::vector<LabelBox>& obstacles, double width, double height,
    const LabelSpacing& spacing = {});

} // namespace relaywatch
