#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cmath>

namespace relaywatch {

// Slippy-map tiles of a made-up world, drawn here so no test ever fetches a real tile: sea,
// land with woods, and roads, all functions of the map point, so neighbouring tiles and tiles
// of other zooms join without seams.
inline QImage generatedTile(int z, int x, int y, int size = 256)
{
    constexpr double kPi = 3.14159265358979323846;
    const QColor sea(0xaa, 0xd3, 0xdf);
    const QColor land(0xf2, 0xef, 0xe9);
    const QColor wood(0xad, 0xd1, 0x9e);
    const QColor road(0xf7, 0xfa, 0xbf);
    const QColor roadEdge(0xc0, 0xa8, 0x70);
    QImage image(size, size, QImage::Format_RGB32);
    const double tiles = std::exp2(z);
    for (int py = 0; py < size; ++py) {
        const double v = (y + (py + 0.5) / size) / tiles;
        const double lat = std::atan(std::sinh(kPi * (1 - 2 * v))) * 180 / kPi;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
        for (int px = 0; px < size; ++px) {
            const double lon = ((x + (px + 0.5) / size) / tiles) * 360 - 180;
            const double height = std::sin(lon * 0.9) + std::cos(lat * 1.3 + 0.4)
                + 0.6 * std::sin(lon * 3.1 + lat * 2.3) + 0.3 * std::cos(lon * 7.3 - lat * 5.9);
            QColor colour = sea;
            if (height > -0.4) {
                colour = land;
                if (std::sin(lon * 17 + std::cos(lat * 13) * 2) * std::cos(lat * 19) > 0.55)
                    colour = wood;
                // Roads about a kilometre apart at z 12 and more, a few pixels wide.
                const double metresPerPixel = 156543.03 * std::cos(lat * kPi / 180) / std::exp2(z);
                const double widthDegrees = std::max(0.0008, 3 * metresPerPixel / 111000);
                const double a = std::fmod(std::fabs(lon * 3 + std::sin(lat * 5) * 0.4), 1.0);
                const double b = std::fmod(std::fabs(lat * 4 + std::cos(lon * 4) * 0.3), 1.0);
                const double da = std::min(a, 1 - a) / 3;
                const double db = std::min(b, 1 - b) / 4;
                const double d = std::min(da, db);
                if (d < widthDegrees)
                    colour = road;
                else if (d < widthDegrees * 1.6)
                    colour = roadEdge;
            }
            line[px] = colour.rgb();
        }
    }
    return image;
}

inline QByteArray generatedTilePng(int z, int x, int y)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    generatedTile(z, x, y).save(&buffer, "PNG");
    return bytes;
}

} // namespace relaywatch
