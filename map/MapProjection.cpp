/*
 * Converts between map positions and view pixels, and moves, zooms and fits the view. The state is
 * a zoom and a centre held as fractions of the world, so conversions pass through the unit square
 * and are scaled by worldSize(). A change of viewport, zoom or centre ends in clampCentre, which
 * must run after the new height and zoom are set because its limits follow from both.
 */
#include "map/MapProjection.h"

#include <algorithm>
#include <cmath>

namespace relaywatch {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthCircumference = 40075016.686; // metres, WGS 84 equator
constexpr double kWorldMinutes = 360 * 60;

double radians(double minutes)
{
    return minutes / 60.0 * kPi / 180.0;
}

// Into [0, 1).
double wrapUnit(double u)
{
    const double wrapped = u - std::floor(u);
    // A tiny negative u such as -1e-20 rounds to exactly 1 once its floor is taken off, and must
    // become 0 to stay in range.
    return wrapped >= 1 ? 0 : wrapped;
}

// Into [-0.5, 0.5): the short way round.
double wrapHalf(double d)
{
    // 0.9 gives 0.9 - floor(1.4) = -0.1: nine tenths of the world east becomes one tenth west.
    return d - std::floor(d + 0.5);
}

} // namespace

MapProjection::MapProjection()
    : m_zoom(std::log2(640 / kTileSize))
{
}

double MapProjection::worldX(double longitudeMinutes)
{
    return wrapUnit(longitudeMinutes / kWorldMinutes + 0.5);
}

double MapProjection::worldY(double latitudeMinutes)
{
    const double limit = kMaxLatitude * 60;
    const double phi = radians(std::clamp(latitudeMinutes, -limit, limit));
    // The equator gives asinh(0) = 0, hence 0.5; the northern limit gives pi, hence 0 at the top.
    // The outer clamp takes off rounding error.
    return std::clamp((1 - std::asinh(std::tan(phi)) / kPi) / 2, 0.0, 1.0);
}

double MapProjection::longitudeOf(double worldX)
{
    return (wrapUnit(worldX) - 0.5) * kWorldMinutes;
}

double MapProjection::latitudeOf(double worldY)
{
    const double v = std::clamp(worldY, 0.0, 1.0);
    return std::atan(std::sinh(kPi * (1 - 2 * v))) * 180 / kPi * 60;
}

void MapProjection::setViewport(int width, int height)
{
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    clampCentre();
}

MapPosition MapProjection::centre() const
{
    return { longitudeOf(m_u), latitudeOf(m_v) };
}

double MapProjection::worldSize() const
{
    return kTileSize * std::exp2(m_zoom);
}

double MapProjection::xScale() const
{
    return worldSize() / kWorldMinutes;
}

double MapProjection::scale() const
{
    // Mercator stretches north-south by the secant of the latitude.
    return xScale() / std::cos(radians(centre().y));
}

double MapProjection::metresPerPixel() const
{
    return kEarthCircumference * std::cos(radians(centre().y)) / worldSize();
}

ScreenPoint MapProjection::toScreen(double x, double y) const
{
    const double world = worldSize();
    return { m_width / 2.0 + wrapHalf(worldX(x) - m_u) * world,
        m_height / 2.0 + (worldY(y) - m_v) * world };
}

std::pair<ScreenPoint, ScreenPoint> MapProjection::lineToScreen(
    double x1, double y1, double x2, double y2) const
{
    const ScreenPoint a = toScreen(x1, y1);
    const double world = worldSize();
    // The second end is measured from a, not from the centre. From 179 E to 179 W the fractions
    // differ by about -0.994, which wraps to +0.0056, a short step east.
    const ScreenPoint b { a.x + wrapHalf(worldX(x2) - worldX(x1)) * world,
        m_height / 2.0 + (worldY(y2) - m_v) * world };
    return { a, b };
}

MapPosition MapProjection::toMap(double px, double py) const
{
    const double world = worldSize();
    return { longitudeOf(m_u + (px - m_width / 2.0) / world),
        latitudeOf(m_v + (py - m_height / 2.0) / world) };
}

void MapProjection::placeAt(MapPosition at, double px, double py)
{
    const double world = worldSize();
    m_u = wrapUnit(worldX(at.x) - (px - m_width / 2.0) / world);
    m_v = worldY(at.y) - (py - m_height / 2.0) / world;
    clampCentre();
}

void MapProjection::setView(MapPosition centre, double zoom)
{
    if (std::isfinite(zoom))
        m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Without a finite position the old centre stays, but the zoom may have changed, so it still
    // has to be clamped.
    if (std::isfinite(centre.x) && std::isfinite(centre.y))
        placeAt(centre, m_width / 2.0, m_height / 2.0);
    else
        clampCentre();
}

void MapProjection::zoomAt(double factor, double px, double py)
{
    // The negated test also refuses NaN, for which every ordering comparison is false.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    const MapPosition under = toMap(px, py);
    m_zoom = std::clamp(m_zoom + std::log2(factor), kMinZoom, kMaxZoom);
    placeAt(under, px, py);
}

void MapProjection::fit(const std::vector<MapPosition>& points, const ScreenMargins& margins)
{
    std::vector<double> us;
    double top = 1;
    double bottom = 0;
    for (const MapPosition& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        us.push_back(worldX(p.x));
        top = std::min(top, worldY(p.y));
        bottom = std::max(bottom, worldY(p.y));
    }
    if (us.empty())
        return;
    // The points' longitudes cover the world but for its largest gap; start after it.
    std::sort(us.begin(), us.end());
    // Starts with the gap across the 180 degree meridian. For 0.05 and 0.95 that is 0.1, but the
    // gap between them is 0.9, so west becomes 0.95 and the span only 0.1.
    double gap = us.front() + 1 - us.back();
    double west = us.front();
    for (std::size_t i = 1; i < us.size(); ++i) {
        if (us[i] - us[i - 1] > gap) {
            gap = us[i] - us[i - 1];
            west = us[i];
        }
    }
    const double spanU = 1 - gap;
    const double spanV = bottom - top;

    // Margins larger than the view still leave one pixel, which keeps the logarithm below defined.
    const double roomX = std::max(1.0, m_width - margins.left - margins.right);
    const double roomY = std::max(1.0, m_height - margins.top - margins.bottom);
    const double tiny = 1e-12;
    double world;
    if (spanU <= tiny && spanV <= tiny)
        world = kTileSize * std::exp2(kLonePointZoom);
    else if (spanU <= tiny)
        world = roomY / spanV;
    else if (spanV <= tiny)
        world = roomX / spanU;
    else
        world = std::min(roomX / spanU, roomY / spanV);
    m_zoom = std::clamp(std::log2(world / kTileSize), kMinZoom, kMaxZoom);
    // Taken again from the clamped zoom, since the margin offsets below are pixels at the zoom
    // really used.
    world = worldSize();
    // Uneven margins shift the centre. In a 640 pixel view with 100 kept free on the left, the
    // room's middle is at 370, so the centre goes 50 pixels west of the points' middle.
    m_u = wrapUnit(west + spanU / 2 - (margins.left + roomX / 2 - m_width / 2.0) / world);
    m_v = (top + bottom) / 2 - (margins.top + roomY / 2 - m_height / 2.0) / world;
    clampCentre();
}

void MapProjection::clampCentre()
{
    const double world = worldSize();
    const double half = m_height / 2.0 / world;
    // When the whole world is no taller than the view it is centred; half would also exceed 1 -
    // half, an invalid range for std::clamp.
    if (half >= 0.5)
        m_v = 0.5;
    else
        m_v = std::clamp(std::isfinite(m_v) ? m_v : 0.5, half, 1 - half);
    if (!std::isfinite(m_u))
        m_u = 0.5;
}

} // namespace relaywatch
