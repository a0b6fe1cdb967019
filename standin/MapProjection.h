#pragma once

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

// A box of map points; an empty box holds none.
struct MapBox {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool empty = true;

    // Grows the box to hold (x, y).
    void include(double x, double y);
};

// Room in pixels kept free on each side when fitting.
struct ScreenMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Which part of the map a view of width x height pixels shows: north up, the centre
// latitude's scale on both axes (longitude shrunk by the cosine of the centre latitude), so
// shapes near the centre look right.
class MapProjection {
public:
    static constexpr double kMinScale = 0.005; // pixels per minute of latitude: whole world
    static constexpr double kMaxScale = 2000;
    // A lone point is shown with this many minutes of latitude around it.
    static constexpr double kLonePointSpan = 20;

    // The whole world in a 640 x 480 view.
    MapProjection();

    void setViewport(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    MapPosition centre() const { return m_centre; }
    // Pixels per minute of latitude.
    double scale() const { return m_scale; }
    // Pixels per minute of longitude.
    double xScale() const;

    ScreenPoint toScreen(double x, double y) const;
    MapPosition toMap(double px, double py) const;

    // Moves the view so that map point at lands on the screen point (px, py).
    void placeAt(MapPosition at, double px, double py);
    // Multiplies the scale by factor (kept within kMinScale..kMaxScale), keeping the map
    // point under (px, py) in place.
    void zoomAt(double factor, double px, double py);
    // Shows all of box at the largest scale that fits the view less margins; a box without
    // extent gets kLonePointSpan. Does nothing for an empty box.
    void fit(const MapBox& box, const ScreenMargins& margins);

private:
    int m_width = 640;
    int m_height = 480;
    MapPosition m_centre;
    double m_scale;
};

} // namespace relaywatch
