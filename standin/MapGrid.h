#pragma once

#include <string>

namespace relaywatch {

// The spacing in minutes of arc of the map's grid lines: the smallest of a fixed ladder
// (0.1' up to 45 degrees) that leaves at least minPixels between lines at pixelsPerMinute.
double gridStep(double pixelsPerMinute, double minPixels);

// A grid line's label, UTF-8: degrees and minutes with the hemisphere, e.g. "51°30'N" or
// "0°07.5'W"; no hemisphere on the equator and the prime meridian.
std::string gridLabel(double minutes, bool latitude);

} // namespace relaywatch
