#include "map/ScaledTiles.h"

#include <QPainter>

#include <algorithm>
#include <memory>

namespace relaywatch {

void ScaledTiles::beginPaint(double tilePixels, qsizetype maxBytes)
{
    m_steady = tilePixels == m_tilePixels;
    if (!m_steady) {
        m_copies.clear();
        m_tilePixels = tilePixels;
    }
    m_copies.setMaxCost(std::max<qsizetype>(1, maxBytes));
}

const QImage* ScaledTiles::scaled(const TileKey& key, const QImage& image, QSize pixels)
{
    if (!m_steady || image.size() == pixels || pixels.isEmpty())
        return nullptr;
    const Key at { key, image.cacheKey(), pixels };
    if (const QImage* known = m_copies.object(at))
        return known;
    // Drawn as the view's painter draws a tile, so a copy looks as the tile would scaled.
    QImage canvas(pixels, image.format());
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), pixels), image);
    painter.end();
    // An image once painted on keeps its paint engine and the engine's buffers until it is
    // destroyed; the copy kept holds the pixels alone.
    auto copy = std::make_unique<QImage>(canvas.copy());
    const qsizetype cost = copy->sizeInBytes();
    if (cost > m_copies.maxCost())
        return nullptr;
    QImage* kept = copy.get();
    m_copies.insert(at, copy.release(), cost);
    return kept;
}

} // namespace relaywatch
