#pragma once

#include "map/HaloText.h"
#include "map/MapDrawing.h"
#include "map/MapProjection.h"
#include "map/PlacedLabels.h"
#include "map/ScaledTiles.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace relaywatch {

class TileLoader;

// The map itself: tiles (when there is a tile loader) under a latitude/longitude grid, the
// add-on's drawing on top with a halo round every label, and the scale, the legend and the
// tiles' attribution over it all. The user zooms with the wheel and pans by dragging.
class MapView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWheelStep = 1.25; // zoom per wheel notch
    // What OpenStreetMap's tile servers ask to be shown under their tiles.
    static constexpr const char* kAttribution = "\u00a9 OpenStreetMap contributors";

    // drawing must outlive the view.
    MapView(const std::vector<MapItem>& drawing, QWidget* parent = nullptr);

    // The loader to draw tiles from, or nullptr for the grid alone. Not owned.
    void setTiles(TileLoader* tiles);
    bool hasTiles() const { return !m_tiles.isNull(); }
    // The attribution under the last paint: that of the sources whose tiles it drew.
    QString shownAttribution() const { return m_shownAttribution; }

    const MapProjection& projection() const { return m_projection; }
    // Centres the view on centre at zoom.
    void setView(MapPosition centre, double zoom);
    // Shows the whole drawing; does nothing when there is none.
    void fitToDrawing();
    // Zooms by factor about the view's centre.
    void zoomBy(double factor);

    // Windows RGB (0x00BBGGRR) as a Qt colour.
    static QColor hostColour(HostColour colour);

    QSize sizeHint() const override { return { 640, 480 }; }
    QSize minimumSizeHint() const override { return { 240, 180 }; }

signals:
    // The user zoomed or panned (once per wheel notch or drag).
    void viewMoved();
    // The view got a new size after its first one.
    void resized();
    // The map point under the mouse, or nothing when it left the view.
    void pointerMoved(std::optional<MapPosition> at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void requestTiles();

    const std::vector<MapItem>& m_drawing;
    QPointer<TileLoader> m_tiles;
    MapProjection m_projection;
    HaloText m_halo;
    ScaledTiles m_scaledTiles;
    PlacedLabels m_placedLabels;
    QString m_shownAttribution;
    bool m_dragging = false;
    bool m_dragMoved = false;
    MapPosition m_dragAnchor;
};

} // namespace relaywatch
