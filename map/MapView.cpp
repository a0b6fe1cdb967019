/*
 * Paints the map widget and turns wheel and mouse input into changes of one projection, from which
 * each repaint is drawn. A paint builds its layers afresh, while the scaled tiles and label places
 * are kept in the view for the next one. It ends by telling the loader which tiles are wanted; the
 * loader's tileReady schedules another paint, so the map fills in as tiles arrive.
 */
#include "map/MapView.h"

#include "map/MapLayers.h"
#include "map/TileGrid.h"
#include "map/TileLoader.h"
#include "map/TileSource.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace relaywatch {

MapView::MapView(const std::vector<MapItem>& drawing, QWidget* parent)
    : QWidget(parent)
    , m_drawing(drawing)
{
    setObjectName(QStringLiteral("mapView"));
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole view
    // itself, with tiles or background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events come only while a button is held, and pointerMoved would be
    // silent between drags.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_projection.setViewport(width(), height());
}

void MapView::setTiles(TileLoader* tiles)
{
    // The old loader may live on, and its tiles must no longer cause repaints here.
    if (m_tiles)
        m_tiles->disconnect(this);
    m_tiles = tiles;
    if (tiles)
        connect(tiles, &TileLoader::tileReady, this, qOverload<>(&QWidget::update));
    update();
}

QColor MapView::hostColour(HostColour colour)
{
    // The lowest byte is red: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

void MapView::setView(MapPosition centre, double zoom)
{
    m_projection.setView(centre, zoom);
    update();
}

void MapView::zoomBy(double factor)
{
    m_projection.zoomAt(factor, width() / 2.0, height() / 2.0);
    update();
}

void MapView::fitToDrawing()
{
    std::vector<MapPosition> points;
    double labelWidth = 0;
    double labelHeight = 0;
    const MapLayers layers(m_projection, font(), hasTiles(), m_halo);
    for (const auto& item : m_drawing) {
        if (const auto* label = std::get_if<MapText>(&item)) {
            points.push_back({ label->x, label->y });
            const QFontMetricsF metrics(layers.labelFont(*label));
            // Width and height are the largest found separately, perhaps from two different
            // labels, as each sets its own margin.
            labelWidth = std::max(
                labelWidth, metrics.horizontalAdvance(QString::fromLocal8Bit(label->text)));
            labelHeight = std::max(labelHeight, metrics.height());
        } else {
            const auto& line = std::get<MapLine>(item);
            points.push_back({ line.x1, line.y1 });
            points.push_back({ line.x2, line.y2 });
        }
    }
    // Labels run to the right of and above their point; the grid's labels and the scale hold
    // the left and bottom edges, the legend the top right corner.
    const QFontMetricsF gridMetrics(layers.gridFont());
    const OverlayLayout overlays = layers.layout();
    const double edge = MapLayers::kMarkerRadius + 12;
    // With edge = 3 + 12 = 15, a widest label of 100 pixels keeps 100 + 5 + 15 = 120 free on the
    // right.
    m_projection.fit(points,
        { gridMetrics.horizontalAdvance(QString::fromUtf8(gridLabel(-89 * 60, true))) + edge,
            std::max(labelHeight + edge, overlays.legend.bottom() + 4),
            labelWidth + MapLayers::kLabelGap + edge, gridMetrics.height() + edge });
    // Over tiles, a whole zoom: the tiles show as drawn, sharp and unscaled.
    if (hasTiles())
        m_projection.setView(m_projection.centre(), std::floor(m_projection.zoom() + 1e-9));
    update();
}

void MapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The order of the calls matters: paintTiles tells which origins were drawn, the attribution
    // follows from them, and paintGrid needs it to keep its labels clear. paintDrawing then avoids
    // the labels paintGrid left.
    MapLayers layers(m_projection, font(), hasTiles(), m_halo);
    layers.setScaledTiles(&m_scaledTiles);
    layers.setPlacedLabels(&m_placedLabels);
    // Only what is drawn is attributed: no line before the first tile shows.
    if (m_tiles)
        layers.setAttribution(m_tiles->attribution(layers.paintTiles(painter, *m_tiles)));
    else
        layers.paintBackground(painter);
    m_shownAttribution = layers.attribution();
    painter.setRenderHint(QPainter::Antialiasing);
    layers.paintGrid(painter);
    layers.paintDrawing(painter, m_drawing);
    layers.paintOverlays(painter);
    // Asking after painting keeps the wish in step with what the user sees.
    requestTiles();
}

void MapView::requestTiles()
{
    if (!m_tiles)
        return;
    const int z = tileZoomFor(m_projection.zoom(), m_tiles->maxZoom());
    // Too far out for the loader's tiles: an empty wish is sent rather than leaving the previous
    // one standing.
    if (z < m_tiles->minZoom()) {
        m_tiles->setWanted({});
        return;
    }
    m_tiles->setWanted(wantedTiles(m_projection, z, true));
}

void MapView::resizeEvent(QResizeEvent* event)
{
    // Keep the map point at the centre where it was.
    const MapPosition centre = m_projection.centre();
    // placeAt reckons from the projection's own size, so the new size must be set first for
    // width() / 2 to mean its centre.
    m_projection.setViewport(width(), height());
    m_projection.placeAt(centre, width() / 2.0, height() / 2.0);
    // The sizes a window gets while it opens are no redraw of an earlier map.
    if (event->oldSize().isValid() && isVisible())
        emit resized();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and is left to the parent widget.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // Qt reports 120 for one notch. A fine wheel's 60 zooms by the square root of 1.25, about
    // 1.118, and -120 by 0.8.
    m_projection.zoomAt(std::pow(kWheelStep, delta / 120.0), at.x(), at.y());
    update();
    emit viewMoved();
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_dragMoved = false;
    // The drag holds on to this map point. Each move places it under the pointer anew, so rounding
    // does not add up and a drag stopped at a pole picks up again on the way back.
    m_dragAnchor = m_projection.toMap(event->position().x(), event->position().y());
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (m_dragging) {
        m_projection.placeAt(m_dragAnchor, at.x(), at.y());
        m_dragMoved = true;
        update();
    }
    // Sent after the pan, so the position is the one under the pointer in the moved view.
    emit pointerMoved(m_projection.toMap(at.x(), at.y()));
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end a drag.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
    // A click without movement leaves the view alone and is not reported.
    if (m_dragMoved)
        emit viewMoved();
}

void MapView::leaveEvent(QEvent*)
{
    emit pointerMoved(std::nullopt);
}

} // namespace relaywatch
