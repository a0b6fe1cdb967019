/*
 * Chooses how far apart the map's grid lines lie and writes their labels, both in minutes of arc.
 */
#include "MapGrid.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace relaywatch {

double gridStep(double pixelsPerMinute, double minPixels)
{
    static constexpr std::array kSteps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0,
        120.0, 300.0, 600.0, 900.0, 1800.0, 2700.0 };
    // The steps ascend, so the first that fits is the smallest: at 3 pixels per minute and a
    // minimum of 50, 15 gives 45 and 30 gives 90, so 30 is returned. If none fits, the largest is
    // used although its lines lie closer than minPixels.
    for (const double step : kSteps) {
        if (step * pixelsPerMinute >= minPixels)
            return step;
    }
    return kSteps.back();
}

std::string gridLabel(double minutes, bool latitude)
{
    // Tenths of a minute are the finest step; round there so 30.0 does not print as 29.9.
    const long tenths = std::lround(std::fabs(minutes) * 10);
    // A degree has 600 tenths: 3090 minutes make 30900 tenths, which is 51 degrees and 300 tenths,
    // or 30 minutes.
    const long degrees = tenths / 600;
    const long minuteTenths = tenths % 600;
    char text[32];
    if (minuteTenths % 10 == 0)
        std::snprintf(text, sizeof text, "%ld\u00b0%02ld'", degrees, minuteTenths / 10);
    else
        std::snprintf(text, sizeof text, "%ld\u00b0%02ld.%ld'", degrees, minuteTenths / 10,
            minuteTenths % 10);
    std::string label = text;
    if (tenths != 0)
        label += minutes > 0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W');
    return label;
}

} // namespace relaywatch
