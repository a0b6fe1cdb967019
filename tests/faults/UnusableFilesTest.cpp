// The window with real files it cannot use: a header log that cannot be written and position
// files that cannot be read. Beacons are still recorded, plots still run and the list is saved.
#include "tests/app/FormHarness.h"
#include "tests/app/StderrCapture.h"

#include "positions/PositionDatabase.h"

#include <QCheckBox>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace relaywatch;

namespace {

const QByteArray kStnposOut = "x|TEST1|x|x|5230.00N|00115.00W|x|x|x|x\r\n"
                              "x|RLY1|x|x|5100.00N|00200.00W|x|x|x|x\r\n";
const QByteArray kStnposAli = "-GATE9|x|x|5000.00N|00030.00E|x|x|x|x|x\r\n";

// What the plot of TEST1 draws when both position files are read.
const CallLog kFullPlot {
    "ClearDrawing 5",
    "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
    "DrawLine (-75,3150)-(-120,3060) 65280 0",
    "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
    "DrawLine (-75,3150)-(30,3000) 65280 0",
    "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000",
};

} // namespace

class UnusableFilesTest : public QObject {
    Q_OBJECT

private slots:
    void beaconsAreRecordedAndPlotsRun_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("plot");
        QTest::addColumn<QString>("notFound");
        QTest::newRow("header log is a folder") << "log folder" << calls(kFullPlot) << "";
        // A folder is no position file: STNPOS.ALI is still searched.
        QTest::newRow("STNPOS.OUT is a folder")
            << "positions folder"
            << calls({ "ClearDrawing 5", "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000" })
            << "TEST1 RLY1 ";
        QTest::newRow("STNPOS.OUT unreadable")
            << "positions unreadable" << calls({ "ClearDrawing 5" }) << "TEST1 RLY1 GATE9 ";
        QTest::newRow("header log unwritable") << "log unwritable" << calls(kFullPlot) << "";
    }
    void beaconsAreRecordedAndPlotsRun()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, plot);
        QFETCH(QString, notFound);
        if (fault.endsWith(QLatin1String("unreadable"))
            || fault.endsWith(QLatin1String("unwritable")))
            if (::geteuid() == 0)
                QSKIP("root reads and writes any file (the folder cases cover it)");

        FormHarness h;
        h.writeFile("STNPOS.OUT", kStnposOut);
        h.writeFile("STNPOS.ALI", kStnposAli);
        if (fault == QLatin1String("log folder"))
            QVERIFY(QDir(h.folder.path()).mkdir(QStringLiteral("rwatch.log")));
        if (fault == QLatin1String("log unwritable"))
            h.writeFile("rwatch.log", "");
        if (fault == QLatin1String("positions folder")) {
            QVERIFY(QFile::remove(h.path("STNPOS.OUT")));
            QVERIFY(QDir(h.folder.path()).mkdir(QStringLiteral("STNPOS.OUT")));
        }
        const auto unusable = [&](const char* name) {
            QVERIFY(::chmod(QFile::encodeName(h.path(name)).constData(), 0) == 0);
        };
        if (fault == QLatin1String("positions unreadable"))
            unusable("STNPOS.OUT");
        if (fault == QLatin1String("log unwritable"))
            unusable("rwatch.log");

        PositionDatabase positions(QFile::encodeName(h.folder.path()).toStdString());
        Form1Setup setup = h.setup();
        setup.positions = &positions;
        StderrCapture err;
        QVERIFY(h.start(setup));
        h.child<QCheckBox>("Check1")->setChecked(true);

        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:");
        h.host->raiseBeacon("TEST2", "TEST2>APRS,TCPIP*,qAC,GATE5:");
        h.host->raiseBeacon("TEST3", "TEST3>APRS,RLY2* Port=1");
        QCOMPARE(h.caption("status"), QStringLiteral("Added TEST3       TEST3>APRS,RLY2"));
        QCOMPARE(h.form->stations().slot(h.form->stations().findStation("TEST1")).relays,
            std::string("RLY1,GATE9:,"));
        if (fault.startsWith(QLatin1String("log"))) {
            const std::string said = err.text();
            const std::string complaint = "rwatch: cannot write the header log "
                + QFile::encodeName(h.path("rwatch.log")).toStdString();
            QVERIFY2(said.find(complaint) != std::string::npos, said.c_str());
            // Said once, not once a line.
            QCOMPARE(said.find(complaint), said.rfind(complaint));
        } else {
            QVERIFY(h.readFile("rwatch.log").contains("|Excluded|TEST2|"));
        }

        h.form->refreshList();
        h.list()->setCurrentIndex(h.list()->model()->index(0, 0)); // TEST1
        h.takeCalls();
        h.host->raiseMapRedrawn();
        QCOMPARE(calls(h.takeCalls()), plot);
        QCOMPARE(h.caption("status"), QStringLiteral("Position(s) Not found: ") + notFound);
        QCOMPARE(h.caption("digied"), QStringLiteral("Used 1 Digi(s)"));
        QCOMPARE(h.caption("IGated"), QStringLiteral("Used 1 IGate(s)"));

        h.form->close();
        QCOMPARE(h.readFile("rwatch.lst"),
            QByteArray("TEST1       \tRLY1,GATE9:,\r\n"
                       "TEST3       \tRLY2,\r\n"));
        QCOMPARE(h.form->exitStatus(), 0);
    }
};

QTEST_MAIN(UnusableFilesTest)
#include "UnusableFilesTest.moc"
