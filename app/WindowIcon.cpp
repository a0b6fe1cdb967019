/*
 * Paints one fixed vector drawing at whatever size the caller's painter needs, and wraps a
 * 32-pixel rendering of it in an icon.
 */
#include "app/WindowIcon.h"

#include <QPainter>
#include <QPixmap>

namespace relaywatch {

void paintRelaywatchIcon(QPainter& painter, int side)
{
    // Drawn on a 32 x 32 grid (as packaging/relaywatch.svg), scaled to side.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // At side 64 the factor is 2, so the 2-unit pen below comes out 4 pixels wide.
    painter.scale(side / 32.0, side / 32.0);
    painter.fillRect(QRectF(0, 0, 32, 32), Qt::black);
    const QPointF station(9, 23);
    const QPointF digipeater(24, 8);
    const QPointF igate(26, 25);

    painter.setPen(QPen(QColor(0, 192, 0), 2));
    painter.drawLine(station, digipeater);
    painter.drawLine(station, igate);

    painter.setPen(Qt::NoPen);
    const auto dot = [&painter](QPointF centre, QColor colour, qreal radius) {
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    };
    // The dots go on after the lines so that they cover the line ends.
    dot(station, QColor(0, 192, 0), 5);
    dot(digipeater, Qt::red, 4);
    dot(igate, Qt::yellow, 4);
    painter.restore();
}

QIcon relaywatchIcon()
{
    constexpr int kSide = 32;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    paintRelaywatchIcon(painter, kSide);
    // Painting ends before the pixmap is handed over, as the painter is still in scope.
    painter.end();
    return QIcon(pixmap);
}

} // namespace relaywatch
