#include "map/HaloText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace relaywatch {

HaloText::HaloText(qsizetype capacityBytes)
    : m_sprites(std::max<qsizetype>(1, capacityBytes))
    , m_advances(4096)
{
}

int HaloText::fontNumber(const QFont& font)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return int(i);
    }
    if (m_fonts.size() == kMostFonts) {
        // The numbers start again; what was kept under them goes.
        m_fonts.clear();
        m_sprites.clear();
        m_advances.clear();
    }
    m_fonts.push_back(font);
    return int(m_fonts.size() - 1);
}

double HaloText::advance(const QFont& font, const QString& text)
{
    const AdvanceKey key { fontNumber(font), text };
    if (const double* known = m_advances.object(key))
        return *known;
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    m_advances.insert(key, new double(width));
    return width;
}

void HaloText::draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text,
    const QColor& colour, const QColor& halo, double width)
{
    if (text.size() > kLongestOutlined) {
        // Outlining takes time by the glyph: a text this long gets a plain shadow round it.
        painter.save();
        painter.setFont(font);
        painter.setPen(halo);
        for (const QPointF step : { QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                 QPointF(1, 0), QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1) })
            painter.drawText(origin + step, text);
        painter.setPen(colour);
        painter.drawText(origin, text);
        painter.restore();
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const SpriteKey key { fontNumber(font), colour.rgba(), halo.rgba(), width, ratio, text };
    Sprite* sprite = m_sprites.object(key);
    std::unique_ptr<Sprite> uncached; // an image too large to keep is drawn once
    if (!sprite) {
        QPainterPath path;
        path.addText(QPointF(0, 0), font, text);
        const QRectF bounds = path.boundingRect().adjusted(-width, -width, width, width);
        const QSize pixels(std::max(1, int(std::ceil(bounds.width() * ratio)) + 2),
            std::max(1, int(std::ceil(bounds.height() * ratio)) + 2));
        auto made = std::make_unique<Sprite>();
        QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        // Whole pixels from the baseline, so the text looks the same wherever it lands.
        made->offset = QPointF(std::floor(bounds.left()), std::floor(bounds.top()));
        QPainter draw(&canvas);
        draw.setRenderHint(QPainter::Antialiasing);
        draw.translate(-made->offset);
        draw.strokePath(path, QPen(halo, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        draw.fillPath(path, colour);
        draw.end();
        // An image once painted on keeps its paint engine, with the stroker's and rasterizer's
        // buffers, until it is destroyed: many times the pixels' bytes, which the cache's cost
        // does not see. The copy kept holds the pixels alone.
        made->image = canvas.copy();
        sprite = made.get();
        const qsizetype cost = made->image.sizeInBytes();
        if (cost <= m_sprites.maxCost())
            m_sprites.insert(key, made.release(), cost);
        else
            uncached = std::move(made);
    }
    const QPointF at = origin + sprite->offset;
    painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), sprite->image);
}

} // namespace relaywatch
