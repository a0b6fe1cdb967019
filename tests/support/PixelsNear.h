#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace relaywatch {

// Counts the pixels of area (the whole image when area is null) whose red, green and blue each
// lie within tolerance of colour's: labels, markers and lines are drawn in known colours.
inline int pixelsNear(const QImage& image, const QColor& colour, int tolerance, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance
                && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace relaywatch
