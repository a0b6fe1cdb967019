#pragma once

#include <string>

namespace relaywatch {

// One bar of the map's scale: its length in pixels and what it reads, e.g. "50 km".
struct ScaleBar {
    double pixels = 0;
    std::string label;
};

// The longest bar of a round length (1, 2 or 5 times a power of ten) that fits in maxPixels,
// in kilometres (metres below 1 km) or, with miles, in miles (feet below 1 mile).
// REQUIRES: metresPerPixel > 0 and maxPixels > 0; otherwise the bar is empty.
ScaleBar scaleBar(double metresPerPixel, double maxPixels, bool miles);

} // namespace relaywatch
