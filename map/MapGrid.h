#pragma once

#include <string>
#include <vector>

namespace relaywatch {

// The spacing in minutes of arc of the map's grid lines: the smallest of a fixed ladder
// (0.1' up to 45 degrees) that leaves at least minPixels between lines at pixelsPerMinute.
double gridStep(double pixelsPerMinute, double minPixels);

// A grid line's label, UTF-8: degrees and minutes with the hemisphere, e.g. "51°30'N" or
// "0°07.5'W"; no hemisphere on the equator and the prime meridian.
std::string gridLabel(double minutes, bool latitude);

// A label's box on the screen, in pixels.
struct LabelBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool overlaps(const LabelBox& other) const;
    bool operator==(const LabelBox&) const = default;
};

// Which candidates to draw, in order: one is kept when it lies wholly inside the view of
// width x height pixels and overlaps neither a reserved box nor a candidate kept before it.
std::vector<bool> placeLabels(const std::vector<LabelBox>& candidates,
    const std::vector<LabelBox>& reserved, double width, double height);

} // namespace relaywatch

namespace relaywatch {

// A map point as the status bar shows it, UTF-8: degrees and minutes to two decimals with
// the hemisphere, latitude first, e.g. "51°30.12'N 0°07.50'W".
std::string positionText(double xMinutes, double yMinutes);

} // namespace relaywatch
