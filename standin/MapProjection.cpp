/*
 * Converts between map minutes and screen pixels using a centre, a scale and the view's size.
 * toScreen() and toMap() undo each other; zoomAt() and fit() set the scale first and then let
 * placeAt() move the centre. The longitude scale follows the centre's latitude, so moving the view
 * north or south also changes its horizontal spacing.
 */
#include "MapProjection.h"

#include <algorithm>
#include <cmath>

namespace relaywatch {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPoleMinutes = 90 * 60;

// Near the poles the cosine goes to zero; keep longitudes visible.
double longitudeFactor(double latitudeMinutes)
{
    // The floor also keeps xScale() above zero, which toMap() and placeAt() divide by.
    return std::max(0.05, std::cos(latitudeMinutes / 60.0 * kPi / 180.0));
}

} // namespace

void MapBox::include(double x, double y)
{
    // The first point sets all four bounds; otherwise the initial zeros would stretch the box to
    // the map's origin.
    if (empty) {
        minX = maxX = x;
        minY = maxY = y;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

MapProjection::MapProjection()
    : m_scale(640.0 / (360 * 60))
{
}

void MapProjection::setViewport(int width, int height)
{
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

double MapProjection::xScale() const
{
    return m_scale * longitudeFactor(m_centre.y);
}

ScreenPoint MapProjection::toScreen(double x, double y) const
{
    // Screen y grows downwards and latitude grows northwards, hence the minus.
    return { m_width / 2.0 + (x - m_centre.x) * xScale(),
        m_height / 2.0 - (y - m_centre.y) * m_scale };
}

MapPosition MapProjection::toMap(double px, double py) const
{
    return { m_centre.x + (px - m_width / 2.0) / xScale(),
        m_centre.y - (py - m_height / 2.0) / m_scale };
}

// The centre is held between the poles, so when the clamp acts the point lands off py, though
// still on px.
void MapProjection::placeAt(MapPosition at, double px, double py)
{
    // Latitude first: the longitude scale depends on it.
    m_centre.y = std::clamp(at.y + (py - m_height / 2.0) / m_scale, -kPoleMinutes, kPoleMinutes);
    m_centre.x = at.x - (px - m_width / 2.0) / xScale();
}

void MapProjection::zoomAt(double factor, double px, double py)
{
    // Written as a negation so that NaN is turned away too.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // Must be read before the scale changes, since toMap() uses the current scale.
    const MapPosition under = toMap(px, py);
    m_scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    placeAt(under, px, py);
}

void MapProjection::fit(const MapBox& box, const ScreenMargins& margins)
{
    if (box.empty)
        return;
    // Margins wider than the view leave one pixel of room, so the scale stays positive.
    const double roomX = std::max(1.0, m_width - margins.left - margins.right);
    const double roomY = std::max(1.0, m_height - margins.top - margins.bottom);
    const MapPosition middle { (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2 };
    const double spanY = box.maxY - box.minY;
    // Asymmetric margins put the view's centre off the box's middle, and the longitude scale
    // follows the centre: a few rounds settle both.
    double factor = longitudeFactor(middle.y);
    for (int round = 0; round < 4; ++round) {
        // Shrunk by the factor, the width compares directly with the height. A box 600 by 200 at
        // factor 0.5 spans 300 by 200; in a room of 600 by 600 that allows 2 or 3 pixels per
        // minute, and the smaller shows all of it.
        const double spanX = (box.maxX - box.minX) * factor;
        double scale;
        if (spanX <= 0 && spanY <= 0)
            scale = std::min(roomX, roomY) / kLonePointSpan;
        else if (spanX <= 0)
            scale = roomY / spanY;
        else if (spanY <= 0)
            scale = roomX / spanX;
        else
            scale = std::min(roomX / spanX, roomY / spanY);
        m_scale = std::clamp(scale, kMinScale, kMaxScale);
        placeAt(middle, margins.left + roomX / 2, margins.top + roomY / 2);
        // The next round measures the width at the latitude where the centre has just landed.
        factor = longitudeFactor(m_centre.y);
    }
}

} // namespace relaywatch
