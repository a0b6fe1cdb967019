// The map window as a user sees it after a plot, over tiles from the test's own tile server.
// With RELAYWATCH_SCREENSHOT_DIR set it also writes map.png there (scripts/screenshots.sh).
#include "map/HaloText.h"
#include "map/MapLayers.h"
#include "map/MapView.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "tests/support/PixelsNear.h"
#include "tests/support/TileServer.h"

#include <QDir>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

// The demo's kind of plot: a station and the relays its packets used (minutes of arc).
void drawPlot(HostMap& map)
{
    // The host's drawing calls take minutes of arc as floats: -0.78 degrees becomes -46.8.
    const auto at = [](double degrees) { return static_cast<float>(degrees * 60); };
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("TEST1", at(-0.78), at(51.73), kHostGreen, "", 0, false, false, false, false);
    // The table gives latitude first, while the drawing calls take longitude first, so the loop
    // swaps them.
    const struct {
        const char* name;
        double lat;
        double lon;
        HostColour colour;
    } relays[] = {
        { "DIGI1", 52.51, -1.72, kHostRed },
        { "DIGI5", 52.34, -1.37, kHostRed },
        { "DIGI6", 52.08, -1.60, kHostRed },
        { "IGATE3:", 52.00, -1.34, kHostYellow },
        { "IGATE1:", 51.96, -1.38, kHostYellow },
    };
    for (const auto& relay : relays) {
        map.DrawLine(at(-0.78), at(51.73), at(relay.lon), at(relay.lat), kHostGreen, kSolidLine);
        map.DrawText(relay.name, at(relay.lon), at(relay.lat), relay.colour, "ARIAL", 12, true,
            false, false, false);
    }
}

} // namespace

// Draws a plot over served tiles, checks colours and the overlays' places in the grabbed view, and
// on request saves a picture of the whole window.
class MapScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // setPath does not affect QSettings objects that already exist, so the redirection has to
        // come before the first window is made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void plotOverTiles()
    {
        // Declared before the map, as the cache folder is, so both outlive the window that uses
        // them.
        TileServer server;
        QVERIFY(server.listen());
        QTemporaryDir cache;
        MapOptions options;
        options.tiles = server.tileTemplate();
        options.attribution = QStringLiteral("Tiles: the tests' own server");
        options.cacheFolder = cache.path();
        StandinMap map(options);
        map.resize(760, 560);
        map.showMap();
        drawPlot(map);
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // The plot was drawn after the window was shown, so the fit to it is waited for before the
        // tiles of the final view are.
        QTRY_VERIFY(map.projection().zoom() > 7);
        // Nothing in flight and nothing waiting also holds before the first request, so at least
        // one request must have been seen too.
        QTRY_VERIFY_WITH_TIMEOUT(map.tiles()->inFlight() == 0 && map.tiles()->waiting() == 0
                && !server.requests().empty(),
            20000);
        const QImage view = map.view().grab().toImage();
        const QRect all = view.rect();
        // Land and roads of the tiles, under the add-on's colours.
        QVERIFY(pixelsNear(view, QColor(0xf2, 0xef, 0xe9), 2, all) > 1000);
        QVERIFY(pixelsNear(view, QColor(255, 255, 0), 20, all) > 30);
        QVERIFY(pixelsNear(view, QColor(255, 0, 0), 20, all) > 30);
        QVERIFY(pixelsNear(view, QColor(0, 255, 0), 20, all) > 30);
        // The attribution's panel at the bottom right, the scale's at the bottom left.
        HaloText halo;
        // A second set of layers with the window's projection and font works out where the
        // overlays belong. It needs the attribution before layout(), since the panel's size
        // depends on the text.
        MapLayers layers(map.projection(), map.view().font(), true, halo);
        map.view().repaint();
        QCOMPARE(map.view().shownAttribution(), options.attribution);
        layers.setAttribution(map.view().shownAttribution());
        const OverlayLayout overlays = layers.layout();
        QVERIFY(all.contains(overlays.attribution.toAlignedRect()));
        QVERIFY(overlays.attribution.right() > view.width() - 2);
        QVERIFY(overlays.attribution.bottom() > view.height() - 2);
        QVERIFY(all.contains(overlays.scale.toAlignedRect()));
        QVERIFY(all.contains(overlays.legend.toAlignedRect()));
        QVERIFY(!overlays.kilometres.label.empty() && !overlays.miles.label.empty());

        const QString folder = qEnvironmentVariable("RELAYWATCH_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // A temporary message left in the status bar would end up in the saved picture.
            map.statusBar()->clearMessage();
            // The status bar as with the mouse over Oxford.
            const ScreenPoint oxford = map.projection().toScreen(-1.26 * 60, 51.75 * 60);
            // A move with no button held is a plain hover. sendEvent delivers it before returning,
            // so the position is handled by the time the window is grabbed.
            QMouseEvent move(QEvent::MouseMove, QPointF(oxford.x, oxford.y),
                map.view().mapToGlobal(QPointF(oxford.x, oxford.y)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QApplication::sendEvent(&map.view(), &move);
            QVERIFY(map.grab().save(QDir(folder).filePath(QStringLiteral("map.png"))));
        }
    }

private:
    // A member, so that the redirected settings folder lasts until the test object is destroyed.
    QTemporaryDir m_settings;
};

// Supplies main() with a QApplication and runs the private slots. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MapScreenshotTest)
#include "MapScreenshotTest.moc"
