#pragma once

#include <utility>
#include <vector>

namespace relaywatch {

// A point on the screen, in pixels from the top left corner of the view.
struct ScreenPoint {
    double x = 0;
    double y = 0;
};

// A point on the map in minutes of arc: x the longitude, y the latitude.
struct MapPosition {
    double x = 0;
    double y = 0;
};

// Room in pixels kept free on each side when fitting.
struct ScreenMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Which part of the map a view of width x height pixels shows, in the Web Mercator projection
// of slippy-map tiles: at zoom z the whole world is a square of 256 x 2^z pixels, north up.
// Latitudes beyond the projection's limit (about 85.05 degrees) are clamped to it; longitudes
// wrap at the 180 degree meridian, and every point is shown at its copy nearest the view's
// centre. The view never shows beyond the poles when the world is taller than the view.
class MapProjection {
public:
    static constexpr double kTileSize = 256;
    static constexpr double kMaxLatitude = 85.05112877980659; // degrees
    static constexpr double kMinZoom = 0;
    static constexpr double kMaxZoom = 19;
    // A lone point is shown at this zoom.
    static constexpr double kLonePointZoom = 10;

    // The whole world across a 640 x 480 view.
    MapProjection();

    // REQUIRES: nothing; sizes below 1 count as 1.
    void setViewport(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The map point at the view's centre; x within [-10800, 10800).
    MapPosition centre() const;
    double zoom() const { return m_zoom; }
    // Pixels across the whole world: 256 x 2^zoom.
    double worldSize() const;
    // Pixels per minute of longitude, the same everywhere at one zoom.
    double xScale() const;
    // Pixels per minute of latitude at the view's centre.
    double scale() const;
    // Metres on the ground per pixel at the view's centre.
    double metresPerPixel() const;

    // Where (x, y) shows; the copy of x nearest the centre is taken.
    ScreenPoint toScreen(double x, double y) const;
    // Both ends of a line: the first as toScreen gives it, the second the short way round
    // from the first, so a line across the 180 degree meridian stays short.
    std::pair<ScreenPoint, ScreenPoint> lineToScreen(
        double x1, double y1, double x2, double y2) const;
    // The map point under (px, py): x within [-10800, 10800), y within the latitude limit.
    MapPosition toMap(double px, double py) const;

    // Moves the view so that map point at lands on the screen point (px, py), as far as the
    // poles allow.
    void placeAt(MapPosition at, double px, double py);
    // Sets the zoom (kept within kMinZoom..kMaxZoom) and centres the view on centre.
    void setView(MapPosition centre, double zoom);
    // Multiplies the world's size by factor (zoom kept within its range), keeping the map
    // point under (px, py) in place. Ignores factors that are not finite and positive.
    void zoomAt(double factor, double px, double py);
    // Shows every point at the largest zoom that fits the view less margins, taking the
    // shorter way round the world; a lone point (or points all in one place) gets
    // kLonePointZoom. Does nothing for no points; ignores points that are not finite.
    void fit(const std::vector<MapPosition>& points, const ScreenMargins& margins);

    // A longitude in minutes as a fraction of the world's width from 180 W, in [0, 1).
    static double worldX(double longitudeMinutes);
    // A latitude in minutes as a fraction of the world's height from the top, in [0, 1];
    // latitudes beyond the limit are clamped to it.
    static double worldY(double latitudeMinutes);
    // The inverses: minutes of longitude in [-10800, 10800) and of latitude.
    static double longitudeOf(double worldX);
    static double latitudeOf(double worldY);

    // The same view: the same viewport, zoom and centre.
    bool operator==(const MapProjection&) const = default;

private:
    void clampCentre();

    int m_width = 640;
    int m_height = 480;
    double m_zoom;
    // The centre as fractions of the world (see worldX, worldY).
    double m_u = 0.5;
    double m_v = 0.5;
};

} // namespace relaywatch
