// The map window as a desktop program: placement, remembered geometry and view, Save Image,
// the Home key and toolbar, the status bar, and tiles under the drawing.
#include "map/MapGrid.h"
#include "map/MapView.h"
#include "map/StandinMap.h"
#include "map/TileLoader.h"
#include "tests/support/MapEventCounter.h"
#include "tests/support/TileServer.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <set>

using namespace relaywatch;

namespace {

// TEST1 lies at 1 degree 15 minutes west, 52 degrees 30 minutes north (-75, 3150); the status bar
// test relies on that place.
void drawPlot(HostMap& map)
{
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("TEST1", -75.0f, 3150.0f, kHostGreen, "", 0, false, false, false, false);
    map.DrawLine(-75.0f, 3150.0f, -120.0f, 3060.0f, kHostGreen, kSolidLine);
    map.DrawText("RLY1", -120.0f, 3060.0f, kHostRed, "ARIAL", 12, true, false, false, false);
    map.DrawLine(-75.0f, 3150.0f, 30.0f, 3000.0f, kHostGreen, kSolidLine);
    map.DrawText("GATE9:", 30.0f, 3000.0f, kHostYellow, "ARIAL", 12, true, false, false, false);
}

// delta counts eighths of a degree, 120 to a notch on a common wheel; negative values zoom out
// here. The pixel delta stays empty, as with a plain mouse.
void wheel(MapView& view, QPointF at, int delta)
{
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// Sends the event straight to the view, so the result does not depend on where the desktop's real
// pointer is.
void moveMouse(MapView& view, QPointF at)
{
    QMouseEvent event(
        QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Resizes the window so that its map gets width x height pixels.
void sizeViewTo(StandinMap& map, int width, int height)
{
    // The window is larger than its map by the bars around it, and their size can change once a
    // new width is laid out. Each round adds what the map still lacks and lets the layout settle;
    // three rounds bound the loop if the size is never reached.
    for (int round = 0; round < 3 && map.view().size() != QSize(width, height); ++round) {
        map.resize(map.size() + QSize(width, height) - map.view().size());
        QTest::qWait(20);
    }
}

// Shows map with a view of 512 x 512 pixels centred on a corner of tiles at zoom 10, before
// anything is painted.
void showOnTileCorner(StandinMap& map)
{
    // The difference of the two size hints estimates the room the bars take, before any layout has
    // run.
    const QSize chrome = map.sizeHint() - map.view().sizeHint();
    map.resize(QSize(512, 512) + chrome);
    // The view is sized directly as well, because the window's layout may not reach it before
    // show(). Otherwise the first paint could ask for tiles of a view of another size and upset
    // the counts of requests.
    map.view().resize(512, 512);
    // Zoom 10 has 1024 tiles a side, so these fractions of the world are the left edge of column
    // 512 and the top edge of row 340. With 256 pixels each way, the view covers columns 511 and
    // 512 and rows 339 and 340 exactly.
    map.view().setView(
        { MapProjection::longitudeOf(512.0 / 1024), MapProjection::latitudeOf(340.0 / 1024) }, 10);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    sizeViewTo(map, 512, 512);
    QCOMPARE(map.view().size(), QSize(512, 512));
}

} // namespace

// Each test builds its own window over fresh settings; those that need tiles also run their own
// server and cache folder.
class MapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensBesideTheOtherWindow();
    void remembersGeometryAndViewInItsOwnSettings();
    void homeKeyAndToolbarFitTheDrawingAgain();
    void saveImageWritesAPngOfTheView();
    void statusBarShowsThePointAndKeepsRoomForOthers();
    void asksForTheViewsTilesWithTheProgramsName();
    void failedTilesLeaveTheGridAndComeLater();
    void aClosedWindowStopsRetrying();
    void withoutTilesNoAttributionAndNoRequest();

private:
    // Held by pointer so that init() can swap in a new, empty folder for each test.
    std::unique_ptr<QTemporaryDir> m_settings;
};

void MapWindowTest::init()
{
    // Replacing the pointer deletes the earlier folder with its files, so no geometry or view
    // carries over. opensBesideTheOtherWindow also calls this between its cases.
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void MapWindowTest::cleanup()
{
    // The hook is static and may hold a lambda that refers to a finished test's locals, so it must
    // not survive the test.
    StandinMap::saveImageNameHook = nullptr;
}

void MapWindowTest::opensBesideTheOtherWindow()
{
    struct Case {
        QRect other;
        const char* where;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first window hugs the left edge, the second the right, 220 pixels in and 210 wide, so in
    // each case just one side has room for the map.
    const Case cases[] = {
        { QRect(screen.left() + 10, screen.top() + 20, 200, 300), "room on the right" },
        { QRect(screen.right() - 220, screen.top() + 40, 210, 300), "room on the left" },
    };
    for (const Case& c : cases) {
        QWidget other;
        other.setGeometry(c.other);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        init(); // no geometry saved by the case before
        StandinMap map;
        map.showMap();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // Frame geometry includes the title bar and borders, which must not overlap either.
        QVERIFY2(!map.frameGeometry().intersects(other.frameGeometry()), c.where);
        QVERIFY2(screen.contains(map.frameGeometry()), c.where);
        // Finding a place beside the other window must not squeeze the map below its minimum
        // width.
        QVERIFY2(map.width() >= map.minimumSizeHint().width(), c.where);
    }
}

void MapWindowTest::remembersGeometryAndViewInItsOwnSettings()
{
    QRect geometry;
    MapPosition centre;
    double zoom = 0;
    MapOptions remembering;
    remembering.remember = true;
    {
        // The inner scope destroys this window before the settings are read. The test never calls
        // close(), so the values have to be stored without it.
        StandinMap map(remembering);
        map.showMap();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // Clear of the screen's top edge, where restoring keeps room for a title bar.
        map.setGeometry(QRect(QPoint(60, 90), QSize(700, 520)));
        QTest::qWait(20);
        map.view().setView({ 600, 3000 }, 9.25);
        // Read back instead of repeating the numbers asked for, since the window system and the
        // projection may adjust them.
        geometry = map.geometry();
        centre = map.projection().centre();
        zoom = map.projection().zoom();
    } // closed with the program

    // Opened after the redirection in init(), so it reads the temporary folder.
    const QSettings ours(QStringLiteral("Relaywatch"), QStringLiteral("rwatch"));
    QVERIFY(ours.contains(QStringLiteral("map/geometry")));
    // The program must keep to its own organisation name and leave no settings under another.
    QVERIFY(!QDir(m_settings->path()).exists(QStringLiteral("Peak Systems")));

    StandinMap again(remembering);
    again.showMap(); // nothing drawn: nothing to fit
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTest::qWait(20);
    QCOMPARE(again.geometry(), geometry);
    QVERIFY(std::abs(again.projection().centre().x - centre.x) < 1e-6);
    QVERIFY(std::abs(again.projection().centre().y - centre.y) < 1e-6);
    QCOMPARE(again.projection().zoom(), zoom);

    // A window made without remember (a test's) neither reads nor writes them.
    StandinMap other;
    // Checked before anything is shown or moved: a window that had read the stored zoom would
    // start at 9.25.
    QVERIFY(other.projection().zoom() != zoom);
    other.showMap();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.view().setView({ 0, 0 }, 3);
    other.close();
    const QSettings after(QStringLiteral("Relaywatch"), QStringLiteral("rwatch"));
    // Still 9.25, not the 3 that the other window was left at when it closed.
    QCOMPARE(after.value(QStringLiteral("map/zoom")).toDouble(), zoom);
}

void MapWindowTest::homeKeyAndToolbarFitTheDrawingAgain()
{
    StandinMap map;
    MapEventCounter events;
    // Connected before the window is shown; changed then counts the reports of a moved view.
    map.connectEvents(&events);
    map.showMap();
    drawPlot(map);
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QTRY_VERIFY(map.projection().zoom() > 5);
    const double fitted = map.projection().zoom();
    const MapPosition centre = map.projection().centre();

    // Four notches out. The report comes after a settling delay, hence the retrying comparison,
    // and the counter is reset so that the next step also has to see exactly one.
    const auto strayed = [&] {
        wheel(map.view(), QPointF(30, 40), -480);
        QVERIFY(map.projection().zoom() < fitted - 1);
        QTRY_COMPARE(events.changed, 1);
        events.changed = 0;
    };
    // The fit has to give the same zoom and centre as the first one, since the drawing has not
    // changed.
    const auto backHome = [&] {
        QVERIFY(std::abs(map.projection().zoom() - fitted) < 1e-9);
        QVERIFY(std::abs(map.projection().centre().x - centre.x) < 1e-6);
        QVERIFY(std::abs(map.projection().centre().y - centre.y) < 1e-6);
        // The view moved, so the add-on hears of it once.
        QTRY_COMPARE(events.changed, 1);
        events.changed = 0;
    };

    strayed();
    QTest::keyClick(&map.view(), Qt::Key_Home);
    backHome();

    strayed();
    auto* tools = map.findChild<QToolBar*>(QStringLiteral("mapToolBar"));
    QVERIFY(tools);
    auto* fit = map.findChild<QAction*>(QStringLiteral("fitDrawing"));
    QVERIFY(fit);
    // Clicks the button the toolbar made for the action, so the toolbar's wiring is tested and not
    // just the action.
    auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(fit));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    backHome();

    // Nothing drawn: Home leaves the view alone and tells nobody.
    map.ClearDrawing(kClearAddonDrawing);
    wheel(map.view(), QPointF(30, 40), -120);
    QTRY_COMPARE(events.changed, 1);
    const double now = map.projection().zoom();
    QTest::keyClick(&map.view(), Qt::Key_Home);
    // Twice the settling time, so that a report wrongly caused by the key would have arrived by
    // now.
    QTest::qWait(2 * StandinMap::kSettleMs);
    QCOMPARE(map.projection().zoom(), now);
    // The one counted here is the wheel's own; it was left in the counter on purpose.
    QCOMPARE(events.changed, 1);
}

void MapWindowTest::saveImageWritesAPngOfTheView()
{
    StandinMap map;
    map.showMap();
    drawPlot(map);
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plot.png"));
    QString suggested;
    // Stands in for the file dialog, which would block the test: it notes the suggested name and
    // answers with the path to write.
    StandinMap::saveImageNameHook = [&](const QString& name) {
        suggested = name;
        return path;
    };
    auto* save = map.findChild<QAction*>(QStringLiteral("saveImage"));
    QVERIFY(save);
    save->trigger();
    QVERIFY(suggested.endsWith(QStringLiteral(".png")));
    QImage written;
    QVERIFY(written.load(path, "PNG"));
    // The image has the screen's device pixels, so a view of 700 x 500 at a ratio of 2 is saved as
    // 1400 x 1000.
    QCOMPARE(written.size(), map.view().size() * map.view().devicePixelRatio());
    QVERIFY(map.statusBar()->currentMessage().contains(path));

    // Cancel writes nothing.
    StandinMap::saveImageNameHook = [](const QString&) { return QString(); };
    // The first save's file is removed before the second trigger, so that a file found afterwards
    // could only be new.
    QVERIFY(QFile::remove(path));
    save->trigger();
    QVERIFY(!QFile::exists(path));

    // A folder that is not there: told in the status bar, no file.
    const QString nowhere = folder.filePath(QStringLiteral("no/such/folder/plot.png"));
    QVERIFY(!map.saveImage(nowhere));
    QVERIFY(map.statusBar()->currentMessage().startsWith(QStringLiteral("Could not save")));
    QVERIFY(!QFile::exists(nowhere));
}

void MapWindowTest::statusBarShowsThePointAndKeepsRoomForOthers()
{
    StandinMap map;
    map.showMap();
    drawPlot(map);
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    // The fit has to be over before the station's pixel is worked out, or the point would move
    // away from under the mouse.
    QTRY_VERIFY(map.projection().zoom() > 5);
    auto* pointer = map.findChild<QLabel*>(QStringLiteral("pointerPosition"));
    QVERIFY(pointer);

    const ScreenPoint test1 = map.projection().toScreen(-75, 3150);
    moveMouse(map.view(), QPointF(test1.x, test1.y));
    // The expected text comes from the pixel, through the same conversion and formatting, so
    // rounding cannot make the two differ.
    const MapPosition under = map.projection().toMap(test1.x, test1.y);
    QCOMPARE(pointer->text(), QString::fromUtf8(positionText(under.x, under.y)));
    // 3150 minutes are 52 * 60 + 30, hence 52 degrees and 30 minutes.
    QVERIFY(pointer->text().startsWith(QString::fromUtf8("52\u00b030.")));

    // Another part's widget and messages share the bar without touching the position.
    auto* feed = new QLabel(QStringLiteral("APRS-IS: connected"));
    map.addStatusWidget(feed);
    map.statusBar()->showMessage(QStringLiteral("Capture ended"));
    QCOMPARE(pointer->text(), QString::fromUtf8(positionText(under.x, under.y)));
    // The position has a label of its own, so moving the mouse must not replace the message.
    moveMouse(map.view(), QPointF(10, 10));
    QCOMPARE(map.statusBar()->currentMessage(), QStringLiteral("Capture ended"));
    QCOMPARE(feed->text(), QStringLiteral("APRS-IS: connected"));
    QVERIFY(feed->isVisible());
    QVERIFY(feed->geometry().right() < pointer->geometry().left());

    // The feeds' states stay under a temporary message and leave the position alone.
    map.showFeedStates(QStringLiteral("APRS-IS rotate.aprs2.net:14580: connected"));
    auto* feeds = map.findChild<QLabel*>(QStringLiteral("feedStatus"));
    QVERIFY(feeds);
    QVERIFY(feeds->isVisible());
    QCOMPARE(map.feedStates(), QStringLiteral("APRS-IS rotate.aprs2.net:14580: connected"));
    // A temporary message hides ordinary status bar widgets, so the feeds' label must be placed
    // where it is not covered.
    map.statusBar()->showMessage(QStringLiteral("Saved /tmp/x.png"));
    QVERIFY(feeds->isVisible());
    QVERIFY(!pointer->text().isEmpty());
    // Long states do not widen the window: they wrap, every word in view, and the map keeps
    // the rest of the height.
    map.resize(480, 420);
    QTest::qWait(20);
    const int width = map.width();
    const QString longState = QStringLiteral(
        "APRS-IS 127.0.0.1:18432: connected to 127.0.0.1:18432 as N0CALL (receive-only), login "
        "verified by T2TEST, 12345 packets, 3 lines dropped (too long)");
    // Two long lines at once: the label has to grow in height while the window keeps its width.
    map.showFeedStates(longState + QLatin1Char('\n') + longState);
    QTest::qWait(20);
    QCOMPARE(map.width(), width);
    QCOMPARE(map.feedStates(), longState + QLatin1Char('\n') + longState);
    QVERIFY(feeds->width() <= map.width());
    // Measures how high the text is when wrapped to the label's present width; the 10000 just
    // leaves the height unbounded.
    const auto wrappedHeight = [feeds] {
        return feeds->fontMetrics()
            .boundingRect(
                QRect(0, 0, feeds->contentsRect().width(), 10000), Qt::TextWordWrap, feeds->text())
            .height();
    };
    // Retried because the label gets its new height when the layout next runs.
    QTRY_VERIFY(feeds->contentsRect().height() >= wrappedHeight());
    QVERIFY(feeds->fontMetrics().horizontalAdvance(longState) > feeds->width()); // it wraps
    QVERIFY(map.view().height() > 0);
    QVERIFY(map.view().geometry().bottom() < feeds->geometry().top());
    // An empty state hides the label and gives its room back.
    map.showFeedStates(QString());
    QVERIFY(!feeds->isVisible());

    // With the mouse gone there is no point to show, so the position goes blank.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&map.view(), &leave);
    QVERIFY(pointer->text().isEmpty());
}

void MapWindowTest::asksForTheViewsTilesWithTheProgramsName()
{
    TileServer server;
    QVERIFY(server.listen());
    QTemporaryDir cache;
    MapOptions options;
    options.tiles = server.tileTemplate();
    options.cacheFolder = cache.path();
    StandinMap map(options);
    // Centred on the corner of tiles 511/339 and 512/340 at zoom 10: the view holds
    // exactly four tiles, the ring twelve more.
    showOnTileCorner(map);
    // Sixteen is the 2 x 2 tiles in view plus the ring that makes it 4 x 4. Waiting for the loader
    // to go idle as well lets any surplus request show up in the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() >= 16 && map.tiles()->inFlight() == 0
            && map.tiles()->waiting() == 0,
        20000);
    std::set<QByteArray> paths;
    for (const auto& request : server.requests()) {
        // insert() reports false for a path already in the set, which would mean a tile was asked
        // for twice.
        QVERIFY2(paths.insert(request.path).second, request.path.constData()); // each once
        QVERIFY(request.userAgent.startsWith("Relaywatch/" RELAYWATCH_VERSION " ("));
    }
    std::set<QByteArray> expected;
    for (int x = 510; x <= 513; ++x) {
        for (int y = 338; y <= 341; ++y)
            expected.insert(QStringLiteral("/10/%1/%2.png").arg(x).arg(y).toLatin1());
    }
    QCOMPARE(paths, expected);
    // The view's own four came first.
    std::set<QByteArray> first;
    // Compared as a set, because the order among these four does not matter, just that they
    // precede the ring.
    for (int i = 0; i < 4; ++i)
        first.insert(server.requests()[i].path);
    QCOMPARE(first,
        (std::set<QByteArray> {
            "/10/511/339.png", "/10/512/339.png", "/10/511/340.png", "/10/512/340.png" }));
    QVERIFY(server.mostOpenAtOnce() <= 2);

    // Showing the same view again asks for nothing more.
    server.clearRecords();
    // update() only schedules a paint; the wait lets it run and gives a request time to reach the
    // server.
    map.view().update();
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), std::size_t { 0 });
}

void MapWindowTest::failedTilesLeaveTheGridAndComeLater()
{
    TileServer server;
    QVERIFY(server.listen());
    // One failure, for the top left of the four tiles in view; the retry then succeeds.
    server.failPath("/10/511/339.png", 1);
    QTemporaryDir cache;
    MapOptions options;
    options.tiles = server.tileTemplate();
    options.cacheFolder = cache.path();
    options.retryMs = 3000; // long enough to see the gap before the retry fills it
    StandinMap map(options);
    showOnTileCorner(map);
    QTRY_VERIFY_WITH_TIMEOUT(map.tiles()->failing() == 1, 20000);
    auto* state = map.findChild<QLabel*>(QStringLiteral("tileState"));
    QVERIFY(state);
    QTRY_VERIFY(state->text().contains(QStringLiteral("failed")));
    // The failed tile's quarter shows the bare field and the grid, the others their tiles.
    QTRY_VERIFY_WITH_TIMEOUT(map.tiles()->inFlight() == 0 && map.tiles()->waiting() == 0, 20000);
    // The failed tile's quarter (top left) shows the bare field with the grid over it, the
    // others their tiles.
    const QColor field(0xdd, 0xdb, 0xd5);
    // Share of the pixels in a 200 x 200 square, 40000 in all, that have exactly the bare field's
    // colour. The squares start at 30 and at 280, so they stay inside one tile each, clear of the
    // edges at 0, 256 and 512.
    const auto fieldShare = [&](const QImage& image, int left, int top) {
        int count = 0;
        for (int y = top; y < top + 200; ++y) {
            for (int x = left; x < left + 200; ++x)
                count += image.pixelColor(x, y) == field ? 1 : 0;
        }
        return count / 40000.0;
    };
    const QImage image = map.view().grab().toImage();
    QVERIFY(fieldShare(image, 30, 30) > 0.8);
    QVERIFY(fieldShare(image, 30, 30) < 1); // grid lines and labels
    // The bottom right tile has arrived and covers the field completely.
    QCOMPARE(fieldShare(image, 280, 280), 0.0);

    QTRY_VERIFY_WITH_TIMEOUT(map.tiles()->failing() == 0, 20000);
    // The failed request and one retry, with no further attempts once the tile is there.
    QCOMPARE(server.requestsFor("/10/511/339.png"), 2);
    // Grabs a new image at each try, since the arrived tile shows only after another paint.
    QTRY_VERIFY(fieldShare(map.view().grab().toImage(), 30, 30) == 0);
    QTRY_VERIFY(state->text().isEmpty());
}

void MapWindowTest::aClosedWindowStopsRetrying()
{
    TileServer server;
    QVERIFY(server.listen());
    // The tile goes on failing for the whole test, so there is a retry pending whenever the window
    // closes.
    server.failPath("/10/512/340.png", -1);
    QTemporaryDir cache;
    MapOptions options;
    options.tiles = server.tileTemplate();
    options.cacheFolder = cache.path();
    options.retryMs = 50;
    StandinMap map(options);
    showOnTileCorner(map);
    // A second request shows that retrying is under way before the window is closed.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor("/10/512/340.png") >= 2, 20000);
    map.close();
    QTest::qWait(50); // a request under way may still come in
    server.clearRecords();
    // Ten times the retry delay of 50 ms, so a timer still running would have been noticed.
    QTest::qWait(500);
    QCOMPARE(server.requests().size(), std::size_t { 0 });
    // Shown again, it tries again.
    map.show();
    // The records were cleared while the window was closed, so one request is proof of a new
    // attempt.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor("/10/512/340.png") >= 1, 20000);
}

void MapWindowTest::withoutTilesNoAttributionAndNoRequest()
{
    StandinMap map;
    // Without a tile template no loader is made at all, so there is nothing that could send a
    // request.
    QVERIFY(!map.tiles());
    QVERIFY(!map.view().hasTiles());
    // A template that names a local file is refused; the grid alone is drawn.
    MapOptions local;
    local.tiles = QStringLiteral("file:///etc/{z}/{x}/{y}");
    StandinMap refused(local);
    QVERIFY(!refused.tiles());
    // The refusal is told in the status bar, with the kind of address that is accepted.
    QVERIFY(refused.statusBar()->currentMessage().contains(QStringLiteral("http")));
}

// Runs init() before and cleanup() after every test function, which is what keeps the settings and
// the static hook apart.
QTEST_MAIN(MapWindowTest)
#include "MapWindowTest.moc"
