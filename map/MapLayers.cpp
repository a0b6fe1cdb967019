#include "map/MapLayers.h"

#include "map/HaloText.h"
#include "map/MapView.h"
#include "map/PlacedLabels.h"
#include "map/ScaledTiles.h"
#include "map/TileGrid.h"
#include "map/TileLoader.h"
#include "map/TileSource.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace relaywatch {

namespace {

const QColor kBackground(0x1c, 0x26, 0x30);
const QColor kGridLine(0x34, 0x44, 0x52);
const QColor kGridText(0x8c, 0x9c, 0xaa);
const QColor kHalo(0x0a, 0x10, 0x16);
// Over tiles: a field like unrendered land, a see-through dark grid with a light halo.
const QColor kTileBackground(0xdd, 0xdb, 0xd5);
// Opaque: the raster engine blends see-through lines many times slower.
const QColor kTileGridLine(0x8c, 0x9a, 0xab);
const QColor kTileGridText(0x1c, 0x2c, 0x40);
const QColor kTileGridHalo(0xff, 0xff, 0xff, 200);
const QColor kPanel(0xff, 0xff, 0xff, 210);
const QColor kPanelText(0x20, 0x20, 0x20);
const QColor kPanelDark(0x10, 0x18, 0x20, 200);
const QColor kPanelDarkText(0xd0, 0xd8, 0xe0);
constexpr double kPanelPad = 4;
constexpr double kEdge = 6; // from the view's edge to a fixed part
constexpr double kScaleMaxPixels = 120;
constexpr int kFallbackLevels = 4; // coarser zooms tried while a tile is missing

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

LabelBox boxOf(const QRectF& rect)
{
    return { rect.left(), rect.top(), rect.width(), rect.height() };
}

// Whole pixels: neighbours share their rounded edges, so there is neither gap nor overlap, and
// at a whole zoom a tile is copied unscaled.
QRectF snapped(double left, double top, double size)
{
    const double l = std::round(left);
    const double t = std::round(top);
    return { l, t, std::round(left + size) - l, std::round(top + size) - t };
}

} // namespace

std::vector<LabelBox> OverlayLayout::reserved() const
{
    std::vector<LabelBox> boxes { boxOf(legend), boxOf(scale) };
    if (!attribution.isEmpty())
        boxes.push_back(boxOf(attribution));
    return boxes;
}

MapLayers::MapLayers(const MapProjection& view, const QFont& font, bool tiles, HaloText& halo)
    : m_view(view)
    , m_font(font)
    , m_tiles(tiles)
    , m_halo(halo)
    , m_layout(makeLayout())
{
}

QFont MapLayers::gridFont() const
{
    QFont small = m_font;
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    return small;
}

QFont MapLayers::legendFont() const
{
    return gridFont();
}

QFont MapLayers::labelFont(const MapText& label) const
{
    QFont result = m_font;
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

OverlayLayout MapLayers::makeLayout() const
{
    OverlayLayout layout;
    const double width = m_view.width();
    const double height = m_view.height();
    const QFontMetricsF metrics(legendFont());
    const double line = metrics.height();

    const double legendWidth = 2 * kPanelPad + 2 * kMarkerRadius + kLabelGap
        + std::max({ metrics.horizontalAdvance(QStringLiteral("Station")),
            metrics.horizontalAdvance(QStringLiteral("Digipeater")),
            metrics.horizontalAdvance(QStringLiteral("IGate")) });
    layout.legend
        = QRectF(width - kEdge - legendWidth, kEdge, legendWidth, 3 * line + 2 * kPanelPad);

    layout.kilometres = scaleBar(m_view.metresPerPixel(), kScaleMaxPixels, false);
    layout.miles = scaleBar(m_view.metresPerPixel(), kScaleMaxPixels, true);
    const double labelWidth
        = std::max(metrics.horizontalAdvance(QString::fromStdString(layout.kilometres.label)),
            metrics.horizontalAdvance(QString::fromStdString(layout.miles.label)));
    const double scaleWidth = 2 * kPanelPad
        + std::max(layout.kilometres.pixels, layout.miles.pixels) + kLabelGap + labelWidth;
    const double scaleHeight = 2 * line + 2 * kPanelPad;
    layout.scale = QRectF(kEdge, height - kEdge - scaleHeight, scaleWidth, scaleHeight);

    if (m_tiles && !m_attribution.isEmpty()) {
        const double attributionWidth
            = std::min(width, metrics.horizontalAdvance(m_attribution) + 2 * kPanelPad);
        layout.attribution = QRectF(width - attributionWidth, height - line - 2 * kPanelPad,
            attributionWidth, line + 2 * kPanelPad);
    }
    return layout;
}

void MapLayers::setAttribution(const QString& text)
{
    m_attribution = text;
    m_layout = makeLayout();
}

void MapLayers::paintBackground(QPainter& painter) const
{
    painter.fillRect(
        QRectF(0, 0, m_view.width(), m_view.height()), m_tiles ? kTileBackground : kBackground);
}

int MapLayers::paintTiles(QPainter& painter, const TileLoader& tiles) const
{
    const int z = tileZoomFor(m_view.zoom(), tiles.maxZoom());
    if (z < tiles.minZoom()) {
        paintBackground(painter);
        return 0;
    }
    struct Drawn {
        QRectF target;
        const QImage* image;
        TileKey key; // the image's
        QRectF source; // null for the whole image
    };
    std::vector<Drawn> drawn;
    int origins = 0;
    const std::vector<TileSlot> places = tileSlots(m_view, z);
    for (const TileSlot& slot : places) {
        const QRectF target = snapped(slot.left, slot.top, slot.size);
        if (const QImage* image = tiles.image(slot.key)) {
            drawn.push_back({ target, image, slot.key, {} });
            origins |= tiles.origin(slot.key);
            continue;
        }
        for (int up = 1; up <= kFallbackLevels && up <= z; ++up) {
            const TileKey parent { z - up, slot.key.x >> up, slot.key.y >> up };
            if (const QImage* image = tiles.image(parent)) {
                origins |= tiles.origin(parent);
                const double part = double(image->width()) / (1 << up);
                const int mask = (1 << up) - 1;
                drawn.push_back({ target, image, parent,
                    QRectF((slot.key.x & mask) * part, (slot.key.y & mask) * part, part, part) });
                break;
            }
        }
    }
    // The field only where no opaque tile will lie: filling the whole view first would write
    // every pixel twice. A covered pixel's edge is filled too, in case scaling leaves it open.
    QRegion field(QRect(0, 0, int(std::ceil(m_view.width())), int(std::ceil(m_view.height()))));
    for (const Drawn& tile : drawn) {
        if (!tile.image->hasAlphaChannel())
            field -= tile.target.toRect().adjusted(1, 1, -1, -1);
    }
    painter.save();
    painter.setClipRegion(field);
    paintBackground(painter);
    painter.setClipping(false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Copies only where the painter neither scales nor shifts by part of a pixel: on a
    // high-density screen (or an image of one) its own scale makes it sample a tile a little
    // off from a copy, and the picture would change between the first repaint at a zoom and
    // the next.
    const QTransform device = painter.deviceTransform();
    const bool copied = m_scaled && !places.empty() && device.type() <= QTransform::TxTranslate
        && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
    if (copied) {
        // Room for the copies of a view's tiles twice over: a pan never scales a tile again.
        const double across = m_view.width() + 2 * places.front().size;
        const double down = m_view.height() + 2 * places.front().size;
        m_scaled->beginPaint(places.front().size, qsizetype(2 * 4 * across * down));
    }
    for (const Drawn& tile : drawn) {
        const QImage* copy = copied && tile.source.isNull()
            ? m_scaled->scaled(tile.key, *tile.image, tile.target.size().toSize())
            : nullptr;
        if (copy)
            painter.drawImage(tile.target.topLeft(), *copy);
        else if (tile.source.isNull())
            painter.drawImage(tile.target, *tile.image);
        else
            painter.drawImage(tile.target, *tile.image, tile.source);
    }
    painter.restore();
    return origins;
}

void MapLayers::paintGrid(QPainter& painter) const
{
    const double width = m_view.width();
    const double height = m_view.height();
    const QFont font = gridFont();
    const QFontMetricsF metrics(font);
    const QColor line = m_tiles ? kTileGridLine : kGridLine;

    struct GridLabel {
        QPointF origin;
        QString text;
    };
    std::vector<GridLabel> labels;
    std::vector<LabelBox> boxes;
    const auto addLabel = [&](QPointF origin, const QString& text) {
        const QRectF bounds(origin.x() - 1, origin.y() - metrics.ascent() - 1,
            metrics.horizontalAdvance(text) + 2, metrics.height() + 2);
        labels.push_back({ origin, text });
        boxes.push_back(boxOf(bounds));
    };

    // Cosmetic, unsmoothed and opaque: the fastest lines there are, and the grid is only
    // horizontal and vertical lines.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen gridPen(line, 1);
    gridPen.setCosmetic(true);
    painter.setPen(gridPen);
    // Latitudes from the top edge's down, within the projection's limit.
    const MapPosition topLeft = m_view.toMap(0, 0);
    const MapPosition bottomRight = m_view.toMap(width, height);
    const double latStep = gridStep(m_view.scale(), kGridSpacing);
    for (double lat = std::ceil(bottomRight.y / latStep) * latStep; lat <= topLeft.y;
         lat += latStep) {
        const double py = m_view.toScreen(0, lat).y;
        painter.drawLine(QPointF(0, py), QPointF(width, py));
        addLabel(QPointF(4, py - 3 - metrics.descent()), QString::fromUtf8(gridLabel(lat, true)));
    }
    // Longitudes left to right; the view may hold the 180 degree meridian or the whole world.
    const double lonStep = gridStep(m_view.xScale(), kGridSpacing);
    const double leftMinutes = m_view.centre().x - width / 2.0 / m_view.xScale();
    const double rightMinutes = m_view.centre().x + width / 2.0 / m_view.xScale();
    for (double lon = std::ceil(leftMinutes / lonStep) * lonStep; lon <= rightMinutes;
         lon += lonStep) {
        double wrapped = std::fmod(lon + 180 * 60, 360 * 60);
        if (wrapped < 0)
            wrapped += 360 * 60;
        wrapped -= 180 * 60;
        const double px = width / 2.0 + (lon - m_view.centre().x) * m_view.xScale();
        painter.drawLine(QPointF(px, 0), QPointF(px, height));
        // 180 W and 180 E are one meridian.
        const double named = std::abs(wrapped + 180 * 60) < 1e-6 ? 180 * 60 : wrapped;
        addLabel(QPointF(px + 3, height - metrics.descent() - 3),
            QString::fromUtf8(gridLabel(named, false)));
    }

    painter.restore();
    const std::vector<bool> kept
        = relaywatch::placeLabels(boxes, m_layout.reserved(), width, height);
    m_gridBoxes.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!kept[i])
            continue;
        m_gridBoxes.push_back(boxes[i]);
        if (m_tiles) {
            m_halo.draw(
                painter, labels[i].origin, font, labels[i].text, kTileGridText, kTileGridHalo, 3);
        } else {
            painter.setPen(kGridText);
            painter.setFont(font);
            painter.drawText(labels[i].origin, labels[i].text);
        }
    }
}

void MapLayers::paintDrawing(QPainter& painter, const std::vector<MapItem>& drawing) const
{
    // Lines under labels, so every label stays readable.
    for (const auto& item : drawing) {
        if (const auto* line = std::get_if<MapLine>(&item))
            paintLine(painter, *line);
    }
    const std::vector<LabelBox> obstacles = labelObstacles();
    const std::vector<PlacedMapLabel>* kept
        = m_places ? m_places->find(m_view, m_font, obstacles, drawing) : nullptr;
    std::vector<PlacedMapLabel> fresh;
    if (!kept) {
        fresh = placeLabels(drawing);
        kept = m_places ? &m_places->store(m_view, m_font, obstacles, drawing, std::move(fresh))
                        : &fresh;
    }
    const std::vector<PlacedMapLabel>& placed = *kept;
    // Points under every label: a label never covers another point, but it may a line.
    for (const PlacedMapLabel& label : placed) {
        const auto& text = std::get<MapText>(drawing[label.item]);
        painter.setPen(QPen(kHalo, 1));
        painter.setBrush(MapView::hostColour(text.colour));
        painter.drawEllipse(label.point, kMarkerRadius, kMarkerRadius);
    }
    for (const PlacedMapLabel& label : placed) {
        const auto& text = std::get<MapText>(drawing[label.item]);
        const QString shown = QString::fromLocal8Bit(text.text);
        if (shown.isEmpty())
            continue;
        const QColor colour = MapView::hostColour(text.colour);
        const LabelPlacement& at = label.placement;
        if (at.leader) {
            // From the point's edge to the nearest point of the label's box.
            const QPointF to(std::clamp(label.point.x(), at.box.left, at.box.left + at.box.width),
                std::clamp(label.point.y(), at.box.top, at.box.top + at.box.height));
            const QPointF way = to - label.point;
            const double length = std::hypot(way.x(), way.y());
            if (length > kMarkerRadius) {
                const QPointF from = label.point + way * (kMarkerRadius / length);
                painter.setPen(QPen(kHalo, 3, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(from, to);
                painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(from, to);
            }
        }
        // A dark outline keeps yellow and green readable over grid, lines and tiles alike.
        m_halo.draw(
            painter, QPointF(at.originX, at.originY), labelFont(text), shown, colour, kHalo, 2.5);
    }
}

std::vector<PlacedMapLabel> MapLayers::placeLabels(const std::vector<MapItem>& drawing) const
{
    // Most plots use one or two fonts: measure each once.
    std::vector<std::pair<QFont, QFontMetricsF>> measures;
    const auto metricsOf = [&](const QFont& font) -> const QFontMetricsF& {
        for (const auto& [known, metrics] : measures) {
            if (known == font)
                return metrics;
        }
        return measures.emplace_back(font, QFontMetricsF(font)).second;
    };
    std::vector<PlacedMapLabel> placed;
    std::vector<LabelRequest> requests;
    for (std::size_t i = 0; i < drawing.size(); ++i) {
        const auto* label = std::get_if<MapText>(&drawing[i]);
        if (!label || !finite(label->x, label->y))
            continue;
        const ScreenPoint at = m_view.toScreen(label->x, label->y);
        const QFont font = labelFont(*label);
        const QFontMetricsF& metrics = metricsOf(font);
        // A label sits near its point: one whose point is well outside the view cannot show.
        const double slack = 4 * (kLabelGap + metrics.height());
        if (at.x > m_view.width() + slack || at.y < -slack || at.y > m_view.height() + slack)
            continue;
        const double width = m_halo.advance(font, QString::fromLocal8Bit(label->text));
        if (at.x < -slack - width)
            continue;
        placed.push_back({ i, QPointF(at.x, at.y), {} });
        requests.push_back({ at.x, at.y, width, metrics.ascent(), metrics.descent() });
    }
    const std::vector<LabelPlacement> placements = placeMapLabels(
        requests, labelObstacles(), m_view.width(), m_view.height(), { kLabelGap, kMarkerRadius });
    for (std::size_t i = 0; i < placed.size(); ++i)
        placed[i].placement = placements[i];
    return placed;
}

std::vector<LabelBox> MapLayers::labelObstacles() const
{
    std::vector<LabelBox> obstacles = m_layout.reserved();
    obstacles.insert(obstacles.end(), m_gridBoxes.begin(), m_gridBoxes.end());
    return obstacles;
}

void MapLayers::paintLine(QPainter& painter, const MapLine& line) const
{
    if (!finite(line.x1, line.y1) || !finite(line.x2, line.y2))
        return;
    const auto [a, b] = m_view.lineToScreen(line.x1, line.y1, line.x2, line.y2);
    const QPointF from(a.x, a.y);
    const QPointF to(b.x, b.y);
    // A solid line gets flat ends: a thin pen with round caps is stroked as an outline path,
    // many times slower than the raster engine's own lines, and the ends sit under the points
    // anyway. Dashes keep their round ends, which make their pattern.
    const Qt::PenStyle style = penStyle(line.style);
    painter.setPen(QPen(MapView::hostColour(line.colour), 2, style,
        style == Qt::SolidLine ? Qt::FlatCap : Qt::RoundCap));
    painter.drawLine(from, to);
}

void MapLayers::paintOverlays(QPainter& painter) const
{
    const QFont font = legendFont();
    const QFontMetricsF metrics(font);
    const double line = metrics.height();
    const QColor panel = m_tiles ? kPanel : kPanelDark;
    const QColor text = m_tiles ? kPanelText : kPanelDarkText;
    painter.save();
    painter.setFont(font);

    // Legend: the colours the add-on draws in.
    painter.setPen(Qt::NoPen);
    painter.setBrush(panel);
    painter.drawRoundedRect(m_layout.legend, 3, 3);
    const struct {
        HostColour colour;
        const char* name;
    } entries[]
        = { { kHostGreen, "Station" }, { kHostRed, "Digipeater" }, { kHostYellow, "IGate" } };
    double y = m_layout.legend.top() + kPanelPad;
    for (const auto& entry : entries) {
        const QPointF dot(m_layout.legend.left() + kPanelPad + kMarkerRadius, y + line / 2);
        painter.setPen(QPen(kHalo, 1));
        painter.setBrush(MapView::hostColour(entry.colour));
        painter.drawEllipse(dot, kMarkerRadius + 1, kMarkerRadius + 1);
        painter.setPen(text);
        painter.drawText(QPointF(dot.x() + kMarkerRadius + kLabelGap, y + metrics.ascent()),
            QString::fromLatin1(entry.name));
        y += line;
    }

    // Scale: kilometres above miles, each bar from the same left end.
    painter.setPen(Qt::NoPen);
    painter.setBrush(panel);
    painter.drawRoundedRect(m_layout.scale, 3, 3);
    double barY = m_layout.scale.top() + kPanelPad;
    const double barLeft = m_layout.scale.left() + kPanelPad;
    const double barRoom = std::max(m_layout.kilometres.pixels, m_layout.miles.pixels);
    for (const ScaleBar* bar : { &m_layout.kilometres, &m_layout.miles }) {
        const double mid = barY + line / 2;
        painter.setPen(QPen(text, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(barLeft, mid), QPointF(barLeft + bar->pixels, mid));
        painter.drawLine(QPointF(barLeft, mid - 4), QPointF(barLeft, mid + 4));
        painter.drawLine(
            QPointF(barLeft + bar->pixels, mid - 4), QPointF(barLeft + bar->pixels, mid + 4));
        painter.drawText(QPointF(barLeft + barRoom + kLabelGap, barY + metrics.ascent()),
            QString::fromStdString(bar->label));
        barY += line;
    }

    // The tiles' attribution, always in view while tiles are drawn.
    if (!m_layout.attribution.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPanel);
        painter.drawRect(m_layout.attribution);
        painter.setPen(kPanelText);
        painter.drawText(
            m_layout.attribution.adjusted(kPanelPad, kPanelPad, -kPanelPad, -kPanelPad),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            metrics.elidedText(
                m_attribution, Qt::ElideRight, m_layout.attribution.width() - 2 * kPanelPad));
    }
    painter.restore();
}

} // namespace relaywatch
