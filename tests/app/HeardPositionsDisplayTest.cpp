// The whole way from a capture to a plot on the stand-in host's map, with no position file made
// by hand: the host decodes the demo's packets, keeps STNPOS.OUT, and the add-on's lookup plots
// from it. With RWATCH_SCREENSHOT_DIR set, the map is saved there as heard-positions.png.
#include "app/Form1.h"
#include "map/StandinMap.h"
#include "positions/PositionDatabase.h"
#include "standin/StandinHost.h"

#include "standin/positions/HeardPositionWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <variant>

using namespace relaywatch;

class HeardPositionsDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void theDemoIsPlottedFromPositionsItHeard()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PositionDatabase positions(folder.path().toStdString());
        StandinHost* host = nullptr;
        Form1Setup setup;
        setup.createHost = [&]() -> std::unique_ptr<HostApplication> {
            StandinOptions options;
            options.captureFile = RELAYWATCH_SOURCE_DIR "/demo/capture.tnc2";
            options.dataFolder = folder.path().toStdString();
            auto created = std::make_unique<StandinHost>(options);
            host = created.get();
            return created;
        };
        setup.positions = &positions;
        setup.registerAddon
            = [](const std::string&, std::string*) { return RegistrationOutcome::NoHostFolder; };
        setup.folder = folder.path();
        setup.messageBox = [](const MessageBoxRequest&) { return QMessageBox::Ok; };
        Form1Start start = Form1::create(std::move(setup));
        QVERIFY2(start.form, qPrintable(start.error));
        Form1& form = *start.form;
        form.show();

        QTRY_VERIFY_WITH_TIMEOUT(host->captureFinished(), 30000);
        QVERIFY(host->heardPositions().size() >= 40);
        QVERIFY(host->positionWriter()->flush());
        QVERIFY(QFile::exists(QDir(folder.path()).filePath("STNPOS.OUT")));

        form.refreshList();
        auto* list = form.findChild<QListView*>("List1");
        QVERIFY(list);
        // The station with the most relays makes the richest plot.
        int best = -1;
        int bestRelays = -1;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QString text = list->model()->index(row, 0).data().toString();
            const int relays = text.count(',');
            if (relays > bestRelays) {
                best = row;
                bestRelays = relays;
            }
        }
        QVERIFY(best >= 0 && bestRelays >= 2);
        list->setCurrentIndex(list->model()->index(best, 0));
        form.findChild<QPushButton*>("Command1")->click();

        // Every name of the row had a position: the status line names none.
        QCOMPARE(
            form.findChild<QLabel*>("status")->text(), QStringLiteral("Position(s) Not found: "));
        StandinMap& map = host->mapWindow();
        int labels = 0;
        int lines = 0;
        for (const MapItem& item : map.drawing())
            ++(std::holds_alternative<MapText>(item) ? labels : lines);
        QCOMPARE(labels, bestRelays + 1);
        QCOMPARE(lines, bestRelays);

        const QByteArray shots = qgetenv("RWATCH_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTRY_VERIFY(map.isVisible());
            QTest::qWait(500); // the view is fitted to the drawing on the next turn
            map.resize(800, 600);
            QTest::qWait(300);
            QVERIFY(map.grab().save(
                QDir(QString::fromLocal8Bit(shots)).filePath("heard-positions.png")));
        }
    }
};

QTEST_MAIN(HeardPositionsDisplayTest)
#include "HeardPositionsDisplayTest.moc"
