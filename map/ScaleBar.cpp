/*
 * Turns the room for the bar into metres, rounds it down in the larger unit if one fits and
 * otherwise in the smaller, and converts the result back to pixels.
 */
#include "map/ScaleBar.h"

#include <cmath>
#include <cstdio>

namespace relaywatch {

namespace {

constexpr double kMetresPerMile = 1609.344;
constexpr double kMetresPerFoot = 0.3048;

// The largest 1, 2 or 5 x 10^n not above limit.
double roundDown(double limit)
{
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (const double step : { 5.0, 2.0, 1.0 }) {
        if (step * power <= limit)
            return step * power;
    }
    return power;
}

std::string number(double value)
{
    char text[32];
    if (value >= 1)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

ScaleBar scaleBar(double metresPerPixel, double maxPixels, bool miles)
{
    // The negated comparisons also refuse NaN; roundDown takes a logarithm and needs a positive,
    // finite value.
    if (!(metresPerPixel > 0) || !(maxPixels > 0) || !std::isfinite(metresPerPixel)
        || !std::isfinite(maxPixels))
        return {};
    const double bigUnit = miles ? kMetresPerMile : 1000;
    const double smallUnit = miles ? kMetresPerFoot : 1;
    const double longest = metresPerPixel * maxPixels;
    const bool big = longest >= bigUnit;
    const double unit = big ? bigUnit : smallUnit;
    // At 100 metres per pixel and 150 pixels there is room for 15 km; that rounds down to 10 km, a
    // bar of 100 pixels.
    const double length = roundDown(longest / unit);
    const char* name = miles ? (big ? " mi" : " ft") : (big ? " km" : " m");
    return { length * unit / metresPerPixel, number(length) + name };
}

} // namespace relaywatch
