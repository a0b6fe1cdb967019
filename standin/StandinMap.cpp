/*
 * Keeps what the add-on draws as a list of items in map coordinates and repaints that list through
 * m_projection, so zooming, panning and resizing need no new drawing calls. Drawing calls append
 * an item and request a repaint, and paintEvent then lays down background, grid, lines and labels
 * in that order. Mouse and resize handlers change the projection at once but tell the sink later,
 * through two single-shot timers. Map x is longitude and y is latitude, both in minutes, so 90
 * degrees is 5400.
 */
#include "StandinMap.h"

#include "MapGrid.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace relaywatch {

namespace {

    const QColor kBackground(0x1c, 0x26, 0x30);
    const QColor kGridLine(0x34, 0x44, 0x52);
    const QColor kGridText(0x8c, 0x9c, 0xaa);
    const QColor kHalo(0x0a, 0x10, 0x16);
    constexpr double kMarkerRadius = 3;
    constexpr double kLabelGap = 5; // from the marker to the text
    constexpr double kGridSpacing = 70; // least pixels between grid lines
    constexpr double kWheelStep = 1.25; // zoom per wheel notch

    // Drawing calls store coordinates exactly as given, so the readers of m_drawing test them here
    // before handing them to the box or the projection.
    bool finite(float a, float b)
    {
        return std::isfinite(a) && std::isfinite(b);
    }

    // Windows pen styles: PS_DASH 1, PS_DOT 2, PS_DASHDOT 3, PS_DASHDOTDOT 4; the rest solid.
    Qt::PenStyle penStyle(std::int32_t style)
    {
        switch (style) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
        }
    }

} // namespace

StandinMap::StandinMap(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Relaywatch map"));
    setObjectName(QStringLiteral("standinMap"));
    // The add-on's window decides when the program ends, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Qt no longer clears the window before a paint, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    m_projection.setViewport(width(), height());

    // The status bar: how every feed is doing.
    m_feedStatus = new QLabel(this);
    m_feedStatus->setObjectName(QStringLiteral("feedStatus"));
    m_feedStatus->setAutoFillBackground(true);
    m_feedStatus->setContentsMargins(4, 2, 4, 2);
    // Feed states are shown literally; a "<" in them is not taken as markup.
    m_feedStatus->setTextFormat(Qt::PlainText);
    m_feedStatus->hide();

    // Starting a running timer restarts it, so only the last change of a gesture counts: wheel
    // steps at 0, 100 and 150 ms raise one MapHasChanged, at about 350 ms.
    m_viewChanged.setSingleShot(true);
    m_viewChanged.setInterval(kSettleMs);
    connect(&m_viewChanged, &QTimer::timeout, this, [this] {
        // The timer also runs for gestures made while no sink is connected, so the pointer is
        // tested when it fires.
        if (m_sink)
            m_sink->MapHasChanged();
    });
    m_resized.setSingleShot(true);
    m_resized.setInterval(kSettleMs);
    connect(&m_resized, &QTimer::timeout, this, [this] {
        if (m_sink)
            m_sink->MapRedrawn();
    });
}

void StandinMap::DrawText(const std::string& text, float x, float y, HostColour colour,
    const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
    bool strikeout)
{
    // The text stays in its original bytes and is decoded from the local 8-bit encoding when it is
    // measured or painted.
    m_drawing.emplace_back(
        MapText { text, x, y, colour, fontName, fontSize, bold, italic, underline, strikeout });
    // This only schedules a paint, so a handler that draws many items does not repaint for each
    // one.
    update();
}

void StandinMap::DrawLine(
    float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style)
{
    m_drawing.emplace_back(MapLine { x1, y1, x2, y2, colour, style });
    update();
}

void StandinMap::ClearDrawing(std::int32_t)
{
    // The projection is left alone, so the view stays put when the add-on clears and draws again.
    m_drawing.clear();
    update();
}

void StandinMap::connectEvents(HostMapEvents* sink)
{
    m_sink = sink;
    if (!sink) {
        // A report still pending is dropped with the sink; otherwise one connected within the
        // settle time would hear of a change made before it came.
        m_viewChanged.stop();
        m_resized.stop();
    }
}

void StandinMap::showMap()
{
    show();
    raise();
    activateWindow();
    // Several calls within one event-loop turn queue a single fit.
    if (m_fitPending)
        return;
    m_fitPending = true;
    // Passing this as the context cancels the call if the window is destroyed first.
    QTimer::singleShot(0, this, &StandinMap::fitToDrawing);
}

QColor StandinMap::hostColour(HostColour colour)
{
    // Red sits in the lowest byte: 0x0000FFFF gives red 255, green 255, blue 0, which is yellow.
    // The top byte is ignored.
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

void StandinMap::fitToDrawing()
{
    // Cleared so that the next showMap can queue a fit again.
    m_fitPending = false;
    MapBox box;
    double labelWidth = 0;
    double labelHeight = 0;
    for (const auto& item : m_drawing) {
        if (const auto* label = std::get_if<MapText>(&item)) {
            if (!finite(label->x, label->y))
                continue;
            box.include(label->x, label->y);
            const QFontMetricsF metrics(labelFont(*label));
            // The widest and the tallest label are tracked separately and reserved for the whole
            // view, since any point may turn out to be the outermost one.
            labelWidth = std::max(
                labelWidth, metrics.horizontalAdvance(QString::fromLocal8Bit(label->text)));
            labelHeight = std::max(labelHeight, metrics.height());
        } else {
            // Anything that is not text must be a MapLine; std::get throws for another
            // alternative, so a new item type needs its own branch here.
            const auto& line = std::get<MapLine>(item);
            if (finite(line.x1, line.y1))
                box.include(line.x1, line.y1);
            if (finite(line.x2, line.y2))
                box.include(line.x2, line.y2);
        }
    }
    // Labels run to the right of and above their point; the grid's own labels hold the left
    // and bottom edges.
    const QFontMetricsF gridMetrics(gridFont());
    const double edge = kMarkerRadius + 12;
    // The margins are screen pixels, not map units, because text keeps its size at every scale.
    // The left one is measured from the grid label for -5340 minutes, 89 degrees on the negative
    // side.
    m_projection.fit(box,
        { gridMetrics.horizontalAdvance(QString::fromUtf8(gridLabel(-89 * 60, true))) + edge,
            labelHeight + edge, labelWidth + kLabelGap + edge, gridMetrics.height() + edge });
    update();
}

QFont StandinMap::gridFont() const
{
    QFont small = font();
    // A 10 point font gives 8. A font sized in pixels reports -1 point, which the lower bound
    // turns into 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    return small;
}

QFont StandinMap::labelFont(const MapText& label) const
{
    QFont result = font();
    // An empty name or a size of zero or less keeps the window's own font setting.
    if (!label.fontName.empty())
        result.setFamily(QString::fromLocal8Bit(label.fontName));
    if (label.fontSize > 0)
        result.setPointSize(label.fontSize);
    result.setBold(label.bold);
    result.setItalic(label.italic);
    result.setUnderline(label.underline);
    result.setStrikeOut(label.strikeout);
    return result;
}

void StandinMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter);
    // Lines under labels, so every label stays readable.
    for (const auto& item : m_drawing) {
        if (const auto* line = std::get_if<MapLine>(&item))
            paintLine(painter, *line);
    }
    for (const auto& item : m_drawing) {
        if (const auto* label = std::get_if<MapText>(&item))
            paintLabel(painter, *label);
    }
}

void StandinMap::paintGrid(QPainter& painter) const
{
    const MapPosition topLeft = m_projection.toMap(0, 0);
    const MapPosition bottomRight = m_projection.toMap(width(), height());
    const QFont small = gridFont();
    painter.setFont(small);
    const QFontMetricsF metrics(small);

    const double latStep = gridStep(m_projection.scale(), kGridSpacing);
    // The view can reach past the poles, so the lines are limited to real latitudes; longitude is
    // limited to 180 degrees in the same way below.
    const double latLow = std::max(bottomRight.y, -90.0 * 60);
    const double latHigh = std::min(topLeft.y, 90.0 * 60);
    // Starts at the first multiple of the step inside the view: with a step of 60 and a low edge
    // of 130, the first line is at 180. Lines therefore stay on the same coordinates while the map
    // is panned.
    for (double lat = std::ceil(latLow / latStep) * latStep; lat <= latHigh; lat += latStep) {
        const double py = m_projection.toScreen(0, lat).y;
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(0, py), QPointF(width(), py));
        painter.setPen(kGridText);
        painter.drawText(QPointF(4, py - 3), QString::fromUtf8(gridLabel(lat, true)));
    }

    // Longitude has a scale of its own, so its step can differ from the latitude step.
    const double lonStep = gridStep(m_projection.xScale(), kGridSpacing);
    const double lonLow = std::max(topLeft.x, -180.0 * 60);
    const double lonHigh = std::min(bottomRight.x, 180.0 * 60);
    for (double lon = std::ceil(lonLow / lonStep) * lonStep; lon <= lonHigh; lon += lonStep) {
        const double px = m_projection.toScreen(lon, 0).x;
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(px, 0), QPointF(px, height()));
        painter.setPen(kGridText);
        painter.drawText(QPointF(px + 3, height() - metrics.descent() - 3),
            QString::fromUtf8(gridLabel(lon, false)));
    }
}

void StandinMap::paintLine(QPainter& painter, const MapLine& line) const
{
    // One unusable end drops the whole line.
    if (!finite(line.x1, line.y1) || !finite(line.x2, line.y2))
        return;
    const ScreenPoint a = m_projection.toScreen(line.x1, line.y1);
    const ScreenPoint b = m_projection.toScreen(line.x2, line.y2);
    painter.setPen(QPen(hostColour(line.colour), 2, penStyle(line.style), Qt::RoundCap));
    painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void StandinMap::paintLabel(QPainter& painter, const MapText& label) const
{
    if (!finite(label.x, label.y))
        return;
    const ScreenPoint at = m_projection.toScreen(label.x, label.y);
    const QColor colour = hostColour(label.colour);
    painter.setPen(QPen(kHalo, 1));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(at.x, at.y), kMarkerRadius, kMarkerRadius);

    const QString text = QString::fromLocal8Bit(label.text);
    // drawText takes the left end of the baseline, so the text runs right of and above the marker.
    const QPointF origin(at.x + kLabelGap, at.y - kLabelGap);
    painter.setFont(labelFont(label));
    // A dark halo keeps yellow and green readable over grid and lines alike.
    painter.setPen(kHalo);
    // Draws the text eight times, each shifted by one pixel; the centre is left to the coloured
    // text that goes on top.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0)
                painter.drawText(origin + QPointF(dx, dy), text);
        }
    }
    painter.setPen(colour);
    painter.drawText(origin, text);
}

void StandinMap::showFeedStates(const QString& text)
{
    m_feedStatus->setText(text);
    m_feedStatus->setToolTip(text);
    m_feedStatus->setVisible(!text.isEmpty());
    // The bar's height follows from its text, so it is placed again after every change.
    placeFeedStatus();
}

QString StandinMap::feedStates() const
{
    return m_feedStatus->text();
}

void StandinMap::placeFeedStatus()
{
    const int height = m_feedStatus->sizeHint().height();
    // The bar lies over the map and takes nothing from the viewport: 20 pixels high in a 480 pixel
    // window, it starts at y 460.
    m_feedStatus->setGeometry(0, this->height() - height, width(), height);
}

void StandinMap::resizeEvent(QResizeEvent* event)
{
    placeFeedStatus();
    // Keep the map point at the centre where it was.
    const MapPosition centre = m_projection.centre();
    // The centre must be read before this call replaces the size it belongs to.
    m_projection.setViewport(width(), height());
    m_projection.placeAt(centre, width() / 2.0, height() / 2.0);
    // The first size a window gets is no redraw of an earlier map.
    if (event->oldSize().isValid())
        m_resized.start();
}

void StandinMap::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and is passed on to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // One wheel notch is 120 units: 240 zooms by 1.25 squared, about 1.56, and -120 by 0.8.
    m_projection.zoomAt(std::pow(kWheelStep, delta / 120.0), at.x(), at.y());
    update();
    m_viewChanged.start();
    event->accept();
}

void StandinMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_dragMoved = false;
    // Remembers the map point under the cursor. Each move puts this same point under the new
    // cursor position, so errors do not add up as they could with small relative steps.
    m_dragAnchor = m_projection.toMap(event->position().x(), event->position().y());
    setCursor(Qt::ClosedHandCursor);
}

void StandinMap::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_projection.placeAt(m_dragAnchor, event->position().x(), event->position().y());
    m_dragMoved = true;
    update();
}

void StandinMap::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end the drag.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
    // A click without movement left the view as it was, so it reports nothing.
    if (m_dragMoved)
        m_viewChanged.start();
}

} // namespace relaywatch
