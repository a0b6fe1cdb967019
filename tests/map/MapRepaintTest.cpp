// Repaints that reuse what an earlier one made (tiles scaled for a zoom between tile zooms,
// the labels' places) show what a view painting for the first time shows: after a pan, a
// zoom, a resize and a change of the drawing alike.
#include "map/MapView.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "tests/support/TileServer.h"

#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>

using namespace relaywatch;

namespace {

// A station and its relays round it (minutes of arc), the relays named after prefix.
void drawPlot(HostMap& map, const std::string& prefix, float shift = 0)
{
    const float x = -45 + shift;
    const float y = 3100;
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("TEST1", x, y, kHostGreen, "", 0, false, false, false, false);
    for (int i = 0; i < 12; ++i) {
        const float rx = x + 9 * std::cos(i * 0.9f) * (1 + i % 3);
        const float ry = y + 6 * std::sin(i * 0.9f) * (1 + i % 3);
        map.DrawLine(x, y, rx, ry, kHostGreen, kSolidLine);
        map.DrawText(prefix + std::to_string(i), rx, ry, i % 2 ? kHostYellow : kHostRed, "ARIAL",
            12, true, false, false, false);
    }
}

// view painted on an image of ratio device pixels to each of its own (a high-density screen).
QImage rendered(QWidget& view, double ratio)
{
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    view.render(&image);
    return image;
}

// What a view that never painted shows for map's drawing, tiles and view.
QImage firstPaint(const StandinMap& map, double ratio)
{
    MapView fresh(map.drawing());
    fresh.setTiles(map.tiles());
    fresh.resize(map.view().size());
    fresh.setView(map.projection().centre(), map.projection().zoom());
    return rendered(fresh, ratio);
}

// Pixels whose colours differ by more than a faint edge's in any channel.
int pixelsApart(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(left[x]) - qRed(right[x])) > 40
                || std::abs(qGreen(left[x]) - qGreen(right[x])) > 40
                || std::abs(qBlue(left[x]) - qBlue(right[x])) > 40)
                ++apart;
        }
    }
    return apart;
}

} // namespace

class MapRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void aRepaintShowsWhatAFirstPaintShows()
    {
        TileServer server;
        QVERIFY(server.listen());
        QTemporaryDir cache;
        MapOptions options;
        options.tiles = server.tileTemplate();
        options.cacheFolder = cache.path();
        StandinMap map(options);
        map.resize(700, 520);
        drawPlot(map, "DIGI");
        map.showMap();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTRY_VERIFY(map.projection().zoom() > 7);
        MapView& view = map.view();
        const MapPosition home = view.projection().centre();
        const double zoom = view.projection().zoom();

        const struct {
            const char* change;
            std::function<void()> make;
        } steps[] = {
            { "a zoom between tile zooms, tiles scaled up",
                [&] { view.setView(home, zoom + 0.3); } },
            { "a pan at that zoom",
                [&] {
                    view.setView({ home.x + 4.3, home.y - 2.1 }, zoom + 0.3);
                } },
            { "another zoom, tiles scaled down", [&] { view.setView(home, zoom + 0.6); } },
            { "the labels' texts", [&] { drawPlot(map, "GATE"); } },
            { "the labels' places", [&] { drawPlot(map, "GATE", 3); } },
            { "the view's size", [&] { map.resize(640, 600); } },
        };
        for (const auto& step : steps) {
            step.make();
            // Every tile of the view in memory, then once more at the same view, as a tile's
            // arrival or a pan repaints, from what the last repaint kept.
            view.repaint();
            QTRY_VERIFY_WITH_TIMEOUT(
                map.tiles()->inFlight() == 0 && map.tiles()->waiting() == 0, 20000);
            // On screens of 1 and 2 device pixels a pixel; the first paint at a ratio scales
            // the tiles it draws, the second reuses them.
            for (const double ratio : { 1.0, 2.0 }) {
                rendered(view, ratio);
                const int apart = pixelsApart(rendered(view, ratio), firstPaint(map, ratio));
                QVERIFY2(apart <= 20,
                    qPrintable(QStringLiteral("after %1, at %2: %3 pixels differ from a first "
                                              "paint")
                                   .arg(QString::fromLatin1(step.change))
                                   .arg(ratio)
                                   .arg(apart)));
            }
        }
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(MapRepaintTest)
#include "MapRepaintTest.moc"
