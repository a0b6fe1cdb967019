#pragma once

#include "map/TileGrid.h"

#include <QCache>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace relaywatch {

// Tiles scaled to the size a zoom between tile zooms draws them at. Scaling smoothly is the
// dearest part of a repaint and a pan repaints at one zoom many times, so from the second
// repaint at a tile size on, each tile is scaled once and then only copied. A repaint at
// another tile size (a zoom by wheel) drops the copies and scales as it draws, so a zoom
// pays nothing for copies it would not use again.
class ScaledTiles {
public:
    // Starts a repaint whose tiles are tilePixels wide; the copies may take up to maxBytes.
    void beginPaint(double tilePixels, qsizetype maxBytes);
    // image (the tile key's) scaled to pixels, or nullptr where the painter should scale it:
    // at a new tile size, or when the image has that size already.
    const QImage* scaled(const TileKey& key, const QImage& image, QSize pixels);

private:
    struct Key {
        TileKey tile;
        qint64 image = 0; // QImage::cacheKey: a new image for the key is another copy
        QSize pixels;

        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.tile.z, key.tile.x, key.tile.y, key.image,
                key.pixels.width(), key.pixels.height());
        }
    };
    QCache<Key, QImage> m_copies;
    double m_tilePixels = 0;
    bool m_steady = false;
};

} // namespace relaywatch
