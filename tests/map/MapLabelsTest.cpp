// The map window's labels: the add-on's DrawText calls are kept as sent, in their order, and
// painted where they cover neither each other, nor a point, nor a grid label.
#include "map/HaloText.h"
#include "map/MapLayers.h"
#include "map/MapView.h"
#include "map/StandinMap.h"

#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace relaywatch;

// Sends calls through the window's drawing functions, reads them back from its drawing, then lays
// them out with a separate MapLayers over the same projection, so the placements can be inspected.
class MapLabelsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the test functions. The path affects only QSettings objects
    // created later, so it is set before a map exists, and the user's own settings stay out of the
    // test.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    void nearbyLabelsAreDrawnApartAndTheCallsStayAsSent()
    {
        StandinMap map;
        map.resize(640, 480);
        // Relays a few hundred metres apart round a station, as a busy plot draws them.
        const std::vector<MapText> sent {
            { "TEST1", -6.0f, 3090.0f, kHostGreen, "", 0, false, false, false, false },
            { "DIGI2", -40.0f, 3100.0f, kHostRed, "ARIAL", 12, true, false, false, false },
            { "DIGI8", -39.8f, 3100.05f, kHostRed, "ARIAL", 12, true, false, false, false },
            { "IGATE1:", 20.0f, 3070.0f, kHostYellow, "ARIAL", 12, true, false, false, false },
            { "IGATE3:", 20.1f, 3069.9f, kHostYellow, "ARIAL", 12, true, false, false, false },
            { "DIGI5", -39.9f, 3099.9f, kHostRed, "ARIAL", 12, true, false, false, false },
        };
        map.ClearDrawing(kClearAddonDrawing);
        for (const MapText& text : sent) {
            // A line goes before each text, so the drawing alternates and text i is item 2 * i +
            // 1.
            map.DrawLine(-6.0f, 3090.0f, text.x, text.y, kHostGreen, kSolidLine);
            map.DrawText(text.text, text.x, text.y, text.colour, text.fontName, text.fontSize,
                text.bold, text.italic, text.underline, text.strikeout);
        }
        map.showMap();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        // The zoom is not settled as soon as the window shows; this keeps handling events until it
        // passes 8, so the layout below uses the final projection.
        QTRY_VERIFY(map.projection().zoom() > 8);
        map.view().repaint();

        // The drawing holds the calls as sent, lines and texts in their order.
        std::vector<MapText> kept;
        // get_if gives null for an item that is not a text, which skips the lines.
        for (const MapItem& item : map.drawing()) {
            if (const auto* text = std::get_if<MapText>(&item))
                kept.push_back(*text);
        }
        // Full equality, positions included: moving labels apart on screen must not alter the
        // stored calls.
        QVERIFY(kept == sent);
        QCOMPARE(map.drawing().size(), 2 * sent.size());

        // Painted as the view paints: grid first, then the drawing.
        HaloText halo;
        const MapLayers layers(map.projection(), map.view().font(), false, halo);
        QImage canvas(map.view().size(), QImage::Format_RGB32);
        QPainter painter(&canvas);
        layers.paintGrid(painter);
        const std::vector<PlacedMapLabel> placed = layers.placeLabels(map.drawing());
        QCOMPARE(placed.size(), sent.size());
        // With no grid labels the overlap check against them below would pass without testing
        // anything.
        QVERIFY(!layers.gridLabels().empty());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            // An index into the whole drawing, lines counted: the texts are items 1, 3, 5 and so
            // on.
            QCOMPARE(placed[i].item, 2 * i + 1);
            for (std::size_t j = 0; j < placed.size(); ++j) {
                // The case j == i is included, so a label must leave its own point free too.
                const LabelBox point { placed[j].point.x() - 4, placed[j].point.y() - 4, 8, 8 };
                QVERIFY2(!placed[i].placement.box.overlaps(point),
                    qPrintable(QStringLiteral("%1 covers the point of %2")
                                   .arg(QString::fromStdString(sent[i].text),
                                       QString::fromStdString(sent[j].text))));
                if (j < i)
                    QVERIFY(!placed[i].placement.box.overlaps(placed[j].placement.box));
            }
            // The layout's reserved areas are off limits as well, apart from the grid's labels.
            for (const LabelBox& reserved : layers.layout().reserved())
                QVERIFY(!placed[i].placement.box.overlaps(reserved));
            for (const LabelBox& grid : layers.gridLabels())
                QVERIFY(!placed[i].placement.box.overlaps(grid));
        }
        // The picture is saved only when the variable names a folder; a plain run writes none.
        if (const QString folder = qEnvironmentVariable("RELAYWATCH_SCREENSHOT_DIR");
            !folder.isEmpty())
            QVERIFY(map.view().grab().save(folder + QStringLiteral("/labels.png")));
    }

private:
    // A member, because the folder is deleted with this object and the settings path must stay
    // valid for the whole run.
    QTemporaryDir m_settings;
};

// The class with Q_OBJECT is defined in a source file, so its generated .moc has to be included
// here after it, or its meta-object code would be missing when linking.
QTEST_MAIN(MapLabelsTest)
#include "MapLabelsTest.moc"
