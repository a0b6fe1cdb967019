// rwatch-icon-png SIZE FILE: writes the program's icon as a SIZE x SIZE PNG (at build time, for
// the desktop's icon theme beside the SVG).
#include "app/WindowIcon.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rwatch-icon-png SIZE FILE\n");
        return 2;
    }
    bool ok = false;
    const int side = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (!ok || side < 1 || side > 4096) {
        std::fprintf(stderr, "rwatch-icon-png: bad size %s\n", argv[1]);
        return 2;
    }
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    relaywatch::paintRelaywatchIcon(painter, side);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "rwatch-icon-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
