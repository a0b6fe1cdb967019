// A digipeater's coverage on the map window, drawn through the same host map calls as a plot,
// over tiles from the test's own tile server. With RELAYWATCH_SCREENSHOT_DIR set it also
// writes coverage.png there (scripts/screenshots.sh).
#include "history/RelayCoverage.h"
#include "map/MapView.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "tests/support/FakePositions.h"
#include "tests/support/PixelsNear.h"
#include "tests/support/TileServer.h"

#include <QDir>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace relaywatch;

class CoverageScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void coverageOverTiles()
    {
        // DIGI1 near Banbury carried twelve stations on the air; three came through an IGate.
        RelayHistory history;
        FakePositions positions;
        positions.add("DIGI1", 52.06, -1.34);
        for (int i = 0; i < 12; ++i) {
            const std::string call = "G" + std::to_string(i + 1) + "ABC";
            const double angle = i * 0.52;
            const double reach = 0.12 + 0.03 * (i % 5);
            positions.add(
                call, 52.06 + reach * std::sin(angle), -1.34 + 1.6 * reach * std::cos(angle));
            const std::string via = i % 4 == 3 ? ",qAR,IGATE1:" : " Port=1";
            history.recordBeacon(call, call + ">APRS,DIGI1*,WIDE2-1" + via, 1'766'000'000 + i);
        }
        history.recordBeacon("G99XYZ", "G99XYZ>APRS,DIGI1* Port=1", 1'766'000'100); // no position

        const RelayCoverage coverage
            = relayCoverage(history, "DIGI1", &positions, HistoryFilter::RadioOnly);
        QCOMPARE(coverage.stations.size(), std::size_t(10));
        QCOMPARE(coverage.withDistance, std::size_t(9));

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
        const PlotCaptions captions = plotRelayCoverage(coverage, map);
        QCOMPARE(captions.digied, std::string("Carried 10 Station(s)"));
        QCOMPARE(captions.status, std::string("Position(s) Not found: G99XYZ "));
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTRY_VERIFY_WITH_TIMEOUT(map.tiles()->inFlight() == 0 && map.tiles()->waiting() == 0
                && !server.requests().empty(),
            20000);
        const QImage view = map.view().grab().toImage();
        // The relay's red label and the green lines and labels of its stations.
        QVERIFY(pixelsNear(view, QColor(255, 0, 0), 20) > 30);
        QVERIFY(pixelsNear(view, QColor(0, 255, 0), 20) > 300);

        const QString folder = qEnvironmentVariable("RELAYWATCH_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            map.statusBar()->showMessage(QString::fromStdString(
                "DIGI1: " + captions.digied + ", " + captions.igated + " (RF only)"));
            QVERIFY(map.grab().save(QDir(folder).filePath(QStringLiteral("coverage.png"))));
        }
    }

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(CoverageScreenshotTest)
#include "CoverageScreenshotTest.moc"
