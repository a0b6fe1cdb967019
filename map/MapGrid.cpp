/*
 * Chooses a grid spacing, turns angles in minutes of arc into text, and decides which label boxes
 * can be drawn together. The functions share no state; a caller links them by stepping lines at
 * the spacing, making a text and box for each, and passing the boxes on for selection. Both text
 * formats round to a whole count of their smallest unit before splitting it, so a carry reaches
 * the degrees.
 */
#include "map/MapGrid.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace relaywatch {

double gridStep(double pixelsPerMinute, double minPixels)
{
    static constexpr std::array kSteps { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0,
        120.0, 300.0, 600.0, 900.0, 1800.0, 2700.0 };
    // The ladder must stay ascending, since the first step wide enough wins: at 4 pixels per
    // minute and a minimum of 90, 15 gives 60 and fails, 30 gives 120.
    for (const double step : kSteps) {
        if (step * pixelsPerMinute >= minPixels)
            return step;
    }
    // Zoomed out this far, lines may be closer than minPixels.
    return kSteps.back();
}

std::string gridLabel(double minutes, bool latitude)
{
    // Tenths of a minute are the finest step; round there so 30.0 does not print as 29.9.
    const long tenths = std::lround(std::fabs(minutes) * 10);
    // A degree is 600 tenths: 59.96 rounds to 600 and prints as 1 degree 00, not 0 degrees 60.
    const long degrees = tenths / 600;
    const long minuteTenths = tenths % 600;
    char text[32];
    if (minuteTenths % 10 == 0)
        std::snprintf(text, sizeof text, "%ld\u00b0%02ld'", degrees, minuteTenths / 10);
    else
        std::snprintf(text, sizeof text, "%ld\u00b0%02ld.%ld'", degrees, minuteTenths / 10,
            minuteTenths % 10);
    std::string label = text;
    // Tested after rounding, so -0.04 counts as zero and gets no letter.
    if (tenths != 0)
        label += minutes > 0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W');
    return label;
}

} // namespace relaywatch

namespace relaywatch {

bool LabelBox::overlaps(const LabelBox& other) const
{
    // Strict comparisons let boxes that merely share an edge both stay.
    return left < other.left + other.width && other.left < left + width
        && top < other.top + other.height && other.top < top + height;
}

std::vector<bool> placeLabels(const std::vector<LabelBox>& candidates,
    const std::vector<LabelBox>& reserved, double width, double height)
{
    // Indexed like candidates, so callers can match flags to their labels.
    std::vector<bool> kept(candidates.size(), false);
    std::vector<LabelBox> taken = reserved;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const LabelBox& box = candidates[i];
        const bool inside = box.left >= 0 && box.top >= 0 && box.left + box.width <= width
            && box.top + box.height <= height;
        if (!inside)
            continue;
        bool free = true;
        for (const LabelBox& other : taken) {
            if (box.overlaps(other)) {
                free = false;
                break;
            }
        }
        if (free) {
            kept[i] = true;
            // Only kept boxes block later ones; a rejected box takes no room.
            taken.push_back(box);
        }
    }
    return kept;
}

} // namespace relaywatch

namespace relaywatch {

namespace {

std::string angleText(double minutes, char positive, char negative)
{
    const long hundredths = std::lround(std::fabs(minutes) * 100);
    char text[40];
    // -0.004 rounds to zero and takes the positive letter.
    std::snprintf(text, sizeof text, "%ld\u00b0%02ld.%02ld'%c", hundredths / 6000,
        (hundredths % 6000) / 100, hundredths % 100,
        minutes < 0 && hundredths != 0 ? negative : positive);
    return text;
}

} // namespace

std::string positionText(double xMinutes, double yMinutes)
{
    return angleText(yMinutes, 'N', 'S') + " " + angleText(xMinutes, 'E', 'W');
}

} // namespace relaywatch
