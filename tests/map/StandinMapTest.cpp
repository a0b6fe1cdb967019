/*
 * Drives a real StandinMap window the way a plotting program and a user would, and checks what it
 * records, shows and reports. Drawing calls end up in an ordered list that showMap later fits the
 * view to, while wheel, mouse and resize events are made up and delivered to the window or its
 * view. A MapEventCounter counts the two kinds of report. Reports come late and several inputs are
 * merged into one, so tests first let the window settle, then act, then wait again before they
 * trust a count.
 */
#include "map/StandinMap.h"
#include "map/MapView.h"
#include "tests/support/MapEventCounter.h"
#include "tests/support/PixelsNear.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <variant>

using namespace relaywatch;

namespace {

// A station with two relays, as a plot draws it (points in minutes of arc).
void drawPlot(HostMap& map)
{
    // Clearing first means that a repeated plot replaces the old one. The order of the calls below
    // matters, since a test reads the items by index: label, line, label, line, label.
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("TEST1", -6.0f, 3090.0f, kHostGreen, "", 0, false, false, false, false);
    map.DrawLine(-6.0f, 3090.0f, -60.0f, 3120.0f, kHostGreen, kSolidLine);
    map.DrawText("RLY1", -60.0f, 3120.0f, kHostRed, "DejaVu Sans", 12, true, false, true, false);
    map.DrawLine(-6.0f, 3090.0f, 30.0f, 3060.0f, kHostGreen, kSolidLine);
    map.DrawText("GATE9:", 30.0f, 3060.0f, kHostYellow, "", 0, false, true, false, true);
}

// Waits twice the window's own delay with the event loop running, so a report that was pending has
// been raised by the time this returns. That is what makes a count of zero meaningful.
void settle()
{
    QTest::qWait(2 * StandinMap::kSettleMs);
}

} // namespace

class StandinMapTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void recordsTheDrawingAndClearEmptiesIt();
    void hostColoursAreWindowsRgb();
    void drawingAndShowingRaiseNoEvent();
    void showMapFitsTheDrawing();
    void wheelZoomRaisesMapHasChangedOnce();
    void dragPansAndRaisesMapHasChanged();
    void resizeRaisesMapRedrawnOnce();
    void disconnectedMapRaisesNothing();
    void rendersOffscreen();

private:
    // A member, so that the folder lasts as long as the tests that write settings into it.
    QTemporaryDir m_settings;
};

void StandinMapTest::initTestCase()
{
    // The window keeps its geometry in the user's settings; never in the real ones here.
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void StandinMapTest::recordsTheDrawingAndClearEmptiesIt()
{
    StandinMap map;
    QCOMPARE(map.windowTitle(), QStringLiteral("Relaywatch map"));
    drawPlot(map);
    // Five items, so the clearing at the start of drawPlot is not itself recorded.
    QCOMPARE(map.drawing().size(), std::size_t { 5 });
    QCOMPARE(std::get<MapText>(map.drawing()[0]),
        (MapText { "TEST1", -6.0f, 3090.0f, kHostGreen, "", 0, false, false, false, false }));
    QCOMPARE(std::get<MapLine>(map.drawing()[1]),
        (MapLine { -6.0f, 3090.0f, -60.0f, 3120.0f, kHostGreen, kSolidLine }));
    QCOMPARE(std::get<MapText>(map.drawing()[2]),
        (MapText {
            "RLY1", -60.0f, 3120.0f, kHostRed, "DejaVu Sans", 12, true, false, true, false }));
    QCOMPARE(std::get<MapText>(map.drawing()[4]),
        (MapText { "GATE9:", 30.0f, 3060.0f, kHostYellow, "", 0, false, true, false, true }));

    map.ClearDrawing(kClearAddonDrawing);
    QVERIFY(map.drawing().empty());
    // Text bytes are kept as given.
    map.DrawText(std::string("T\xe9ST\0X", 6), 0, 0, kHostRed, "", 0, false, false, false, false);
    QCOMPARE(std::get<MapText>(map.drawing()[0]).text, std::string("T\xe9ST\0X", 6));
}

void StandinMapTest::hostColoursAreWindowsRgb()
{
    QCOMPARE(StandinMap::hostColour(kHostRed), QColor(255, 0, 0));
    QCOMPARE(StandinMap::hostColour(kHostGreen), QColor(0, 255, 0));
    QCOMPARE(StandinMap::hostColour(kHostYellow), QColor(255, 255, 0));
    // The lowest byte is red and the highest of the three blue. Three different values reveal a
    // swap that pure green could not.
    QCOMPARE(StandinMap::hostColour(0x00804020), QColor(0x20, 0x40, 0x80));
}

// The counter is connected before the window is shown, so reports caused by showing and fitting
// would count too. If drawing raised an event, a program that redraws on each event would never
// stop.
void StandinMapTest::drawingAndShowingRaiseNoEvent()
{
    StandinMap map;
    MapEventCounter events;
    map.connectEvents(&events);
    map.showMap();
    drawPlot(map);
    settle();
    // A second plot in a later handler, as a map event would cause.
    drawPlot(map);
    map.showMap();
    settle();
    QCOMPARE(events.changed, 0);
    QCOMPARE(events.redrawn, 0);
}

// showMap comes before the drawing here, so a fit done at once would find nothing to fit.
void StandinMapTest::showMapFitsTheDrawing()
{
    StandinMap map;
    map.showMap();
    drawPlot(map);
    QVERIFY(map.isVisible());
    // The fit waits until the handler's drawing calls are done.
    QTRY_VERIFY(map.projection().scale() > 1);
    for (const auto& item : map.drawing()) {
        if (const auto* label = std::get_if<MapText>(&item)) {
            // Turns each label's position into view pixels; all of them must land inside the view.
            const ScreenPoint at = map.projection().toScreen(label->x, label->y);
            QVERIFY2(map.view().rect().contains(QPoint(int(at.x), int(at.y))), label->text.c_str());
        }
    }
    // Nothing drawn: the view stays where it was.
    const double scale = map.projection().scale();
    map.ClearDrawing(kClearAddonDrawing);
    map.showMap();
    // Gives a postponed fit the chance to run, or the unchanged scale would prove nothing.
    QTest::qWait(10);
    QCOMPARE(map.projection().scale(), scale);
}

void StandinMapTest::wheelZoomRaisesMapHasChangedOnce()
{
    StandinMap map;
    MapEventCounter events;
    map.connectEvents(&events);
    map.showMap();
    drawPlot(map);
    settle();
    const double zoom = map.projection().zoom();
    const QPointF at(100, 100);
    for (int notch = 0; notch < 3; ++notch) {
        // An angle delta of 120 is one notch of an ordinary wheel.
        QWheelEvent wheel(at, map.view().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map.view(), &wheel);
    }
    // Three notches of 1.25 each: the world grows 1.95 times.
    QVERIFY(std::abs(map.projection().zoom() - zoom - 3 * std::log2(1.25)) < 1e-9);
    // Still zero, as the event loop has not run since the first notch.
    QCOMPARE(events.changed, 0);
    QTRY_COMPARE(events.changed, 1);
    settle();
    QCOMPARE(events.changed, 1);
    QCOMPARE(events.redrawn, 0);
}

void StandinMapTest::dragPansAndRaisesMapHasChanged()
{
    StandinMap map;
    MapEventCounter events;
    map.connectEvents(&events);
    map.showMap();
    drawPlot(map);
    settle();
    // Taken before the press, so it is the map position under the pointer when the drag starts.
    const MapPosition grabbed = map.projection().toMap(200, 200);
    // Sends straight to the view, without a real pointer. The last argument is the buttons still
    // held, hence none on release.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(
            type, at, map.view().mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&map.view(), &event);
    };
    send(QEvent::MouseButtonPress, { 200, 200 }, Qt::LeftButton);
    send(QEvent::MouseMove, { 230, 210 }, Qt::LeftButton);
    send(QEvent::MouseMove, { 260, 240 }, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, { 260, 240 }, Qt::NoButton);
    // The grabbed point followed the pointer.
    const ScreenPoint now = map.projection().toScreen(grabbed.x, grabbed.y);
    QVERIFY(std::abs(now.x - 260) < 1e-6 && std::abs(now.y - 240) < 1e-6);
    QTRY_COMPARE(events.changed, 1);

    // A click without movement changes nothing.
    send(QEvent::MouseButtonPress, { 100, 100 }, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, { 100, 100 }, Qt::NoButton);
    settle();
    // Also catches a second, late report from the drag itself, since settle has run in between.
    QCOMPARE(events.changed, 1);
}

void StandinMapTest::resizeRaisesMapRedrawnOnce()
{
    StandinMap map;
    MapEventCounter events;
    map.connectEvents(&events);
    map.showMap();
    // Showing a window resizes it as well, so that has to be over before resizes are counted.
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    settle();
    QCOMPARE(events.redrawn, 0);
    map.resize(500, 400);
    map.resize(520, 410);
    map.resize(540, 420);
    QTRY_COMPARE(events.redrawn, 1);
    settle();
    QCOMPARE(events.redrawn, 1);
    QCOMPARE(events.changed, 0);
}

// The wheel and the resize each leave a report pending. Disconnecting before the delay has passed
// must drop them, as the counter may be gone by then.
void StandinMapTest::disconnectedMapRaisesNothing()
{
    StandinMap map;
    MapEventCounter events;
    map.connectEvents(&events);
    map.showMap();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    settle();
    const QPointF at(50, 50);
    QWheelEvent wheel(at, map.view().mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map.view(), &wheel);
    map.resize(300, 300);
    map.connectEvents(nullptr);
    settle();
    QCOMPARE(events.changed, 0);
    QCOMPARE(events.redrawn, 0);
}

void StandinMapTest::rendersOffscreen()
{
    StandinMap map;
    map.showMap();
    drawPlot(map);
    // Until the fit has run, the labels may lie outside the picture.
    QTRY_VERIFY(map.projection().scale() > 1);
    const QImage image = map.grab().toImage();
    QCOMPARE(image.size(), map.size() * map.devicePixelRatio());
    // Every label colour shows, in the right byte order.
    QVERIFY(pixelsNear(image, QColor(255, 255, 0), 39) > 10);
    QVERIFY(pixelsNear(image, QColor(255, 0, 0), 39) > 10);
    QVERIFY(pixelsNear(image, QColor(0, 255, 0), 39) > 10);
    // With red and blue swapped, the red label would come out blue.
    QVERIFY(pixelsNear(image, QColor(0, 0, 255), 39) == 0);

    // Odd input draws without trouble.
    map.ClearDrawing(kClearAddonDrawing);
    // Bytes that are not UTF-8, positions far off the map, a negative font size, NaN, and an
    // unknown colour and line style. The fit and the painting must both survive them.
    map.DrawText(std::string(5000, '\xff'), 1e30f, -1e30f, kHostYellow, "No Such Font", -3, true,
        true, true, true);
    map.DrawLine(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, -1, 99);
    map.DrawText("", 0, 0, 0, "", 0, false, false, false, false);
    map.showMap();
    QTest::qWait(10);
    QVERIFY(!map.grab().isNull());
}

QTEST_MAIN(StandinMapTest)
#include "StandinMapTest.moc"
