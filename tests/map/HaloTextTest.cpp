// The outlined label images: what they draw, and that what the cache keeps stays within its
// bound in bytes however many different texts a long-running map sees.
#include "map/HaloText.h"
#include "tests/support/Sanitizers.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <malloc.h>

using namespace relaywatch;

namespace {

// Bytes the allocator has handed out and not had back, over every arena.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

QImage blank()
{
    QImage target(200, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    return target;
}

} // namespace

class HaloTextTest : public QObject {
    Q_OBJECT

private slots:
    void drawsTheTextInsideItsOutline()
    {
        HaloText halo;
        QImage target = blank();
        {
            QPainter painter(&target);
            halo.draw(painter, QPointF(10, 30), QFont(), QStringLiteral("DG12"), Qt::black,
                Qt::yellow, 3);
            // From the cache the second time, to the same pixels.
            halo.draw(painter, QPointF(110, 30), QFont(), QStringLiteral("DG12"), Qt::black,
                Qt::yellow, 3);
        }
        int ink = 0;
        int outline = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb left = target.pixel(x, y);
                QCOMPARE(target.pixel(x + 100, y), left);
                ink += qGray(left) < 64;
                outline += qRed(left) > 200 && qGreen(left) > 200 && qBlue(left) < 64;
            }
        QVERIFY(ink > 20);
        QVERIFY(outline > 20);
    }

    // A plot's labels come in a few fonts, the grid's in another; a map that sees ever more
    // fonts (sizes, faces) still draws each text in the font asked for, and measures it so.
    void eachFontDrawsAndMeasuresItsOwnText()
    {
        HaloText kept;
        const QString text = QStringLiteral("DIGI7");
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 100; ++i) { // 80 fonts
                QFont font;
                font.setPixelSize(6 + i % 40);
                font.setBold(i / 40 % 2 == 1);
                QImage shown = blank();
                QImage fresh = blank();
                {
                    QPainter painter(&shown);
                    kept.draw(painter, QPointF(10, 30), font, text, Qt::black, Qt::yellow, 2);
                }
                {
                    QPainter painter(&fresh);
                    HaloText first;
                    first.draw(painter, QPointF(10, 30), font, text, Qt::black, Qt::yellow, 2);
                }
                QVERIFY2(shown == fresh, qPrintable(font.toString()));
                QCOMPARE(kept.advance(font, text), QFontMetricsF(font).horizontalAdvance(text));
            }
        }
    }

    // Every image painted on keeps a paint engine with its stroking buffers unless the image
    // kept is a fresh copy; those buffers, not counted as the image's bytes, grew the heap by
    // several KiB per text.
    void manyTextsKeepNoMoreThanTheBound()
    {
        if (kAddressSanitized)
            QSKIP("AddressSanitizer keeps freed memory in quarantine");
        constexpr qsizetype kBound = 256 * 1024;
        HaloText halo(kBound);
        QImage target = blank();
        QPainter painter(&target);
        const auto drawTexts = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                halo.draw(painter, QPointF(10, 30), QFont(), QStringLiteral("ST%1-9").arg(i),
                    Qt::black, Qt::yellow, 3);
        };
        drawTexts(0, 1000); // fills the cache
        const qint64 filled = heapInUse();
        drawTexts(1000, 4000);
        const qint64 grown = heapInUse() - filled;
        qInfo("3000 texts after the cache filled: heap %+lld KiB", grown / 1024);
        QVERIFY2(grown < kBound, qPrintable(QString::number(grown)));
    }
};

QTEST_MAIN(HaloTextTest)
#include "HaloTextTest.moc"
