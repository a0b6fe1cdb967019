#include "app/WindowIcon.h"

#include <QPainter>
#include <QPixmap>

namespace relaywatch {

QIcon relaywatchIcon()
{
    constexpr int kSide = 32;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::black);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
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
    dot(station, QColor(0, 192, 0), 5);
    dot(digipeater, Qt::red, 4);
    dot(igate, Qt::yellow, 4);
    painter.end();

    return QIcon(pixmap);
}

} // namespace relaywatch
