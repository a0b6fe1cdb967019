// rwatch as a user runs it from a script: offscreen, fed by a capture, ending at its end.
#include "../support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runRwatch(const QStringList& arguments)
{
    QProcess rwatch;
    rwatch.start(QStringLiteral(RWATCH_EXECUTABLE), arguments);
    Run run;
    if (!rwatch.waitForFinished(60000)) {
        rwatch.kill();
        rwatch.waitForFinished();
        run.err = "rwatch did not end";
        return run;
    }
    run.exitCode = rwatch.exitStatus() == QProcess::NormalExit ? rwatch.exitCode() : -1;
    run.out = rwatch.readAllStandardOutput();
    run.err = rwatch.readAllStandardError();
    return run;
}

const QString kData = QStringLiteral(RELAYWATCH_TEST_DATA "/app/");

} // namespace

class RwatchRunTest : public QObject {
    Q_OBJECT

private slots:
    void captureEndsInTheExpectedListFile()
    {
        QTemporaryDir folder;
        const QString list = QDir(folder.path()).filePath("rwatch.lst");
        QFile old(list);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("OLD1        \tRLYX,\r\n");
        old.close();

        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-capture.tnc2", "--admit", "TEST5", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(list), fileContent(kData + "e2e-expected.lst"));
        QVERIFY(run.err.contains("\" ended: "));
        // Logging is off at every start: no header log appears.
        QVERIFY(!QFile::exists(QDir(folder.path()).filePath("rwatch.log")));
    }

    void terminationSignalSavesTheList()
    {
        QTemporaryDir folder;
        QProcess rwatch;
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", folder.path(), "--capture", kData + "e2e-capture.tnc2" });
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += rwatch.readAllStandardError()).contains("\" ended: "), 30000);
        rwatch.terminate();
        QVERIFY(rwatch.waitForFinished(30000));
        QCOMPARE(rwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rwatch.exitCode(), 0);
        const QByteArray saved = fileContent(QDir(folder.path()).filePath("rwatch.lst"));
        QCOMPARE(saved,
            QByteArray("N0CALL-15   \t\r\n"
                       "OLD1        \tRLY2,GATE9:,\r\n"
                       "TEST1       \tRLY1,GATE9:,RLY3,GATE7:,\r\n"
                       "test2       \tRLY2,RLY1,GATE9:,\r\n"
                       "TEST4       \tGATE5:,\r\n"
                       "VERYLONGCALL-1\tRLY1,\r\n"));
        // The positions heard are written on the way out too.
        QVERIFY(fileContent(QDir(folder.path()).filePath("STNPOS.OUT")).contains("|N0CALL-15|"));
    }

    // Only an IGate that passed a packet to the internet ends in ":"; monitor tags and time
    // stamps never reach a call sign.
    void monitorLinesHeardOnTheAirRecordNoIGate_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("expected");
        // IS1 came from a client (qAC): the add-on excludes it.
        QTest::newRow("auto") << "auto"
                              << QByteArray("IS2         \tDIGI1,GATE9:,\r\n"
                                            "RF1         \tDIGI1,DIGI3,\r\n"
                                            "RF2         \tDIGI1,DIGI2,\r\n");
        // Forced to the internet form, the last digipeater of an RF path passes for an IGate.
        QTest::newRow("is") << "is"
                            << QByteArray("IS2         \tDIGI1,GATE9:,\r\n"
                                          "RF1         \tDIGI1,DIGI3:,\r\n"
                                          "RF2         \tDIGI1,DIGI2:,\r\n");
        QTest::newRow("rf") << "rf"
                            << QByteArray("IS2         \tDIGI1,GATE9,\r\n"
                                          "RF1         \tDIGI1,DIGI3,\r\n"
                                          "RF2         \tDIGI1,DIGI2,\r\n");
    }

    void monitorLinesHeardOnTheAirRecordNoIGate()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, expected);
        QTemporaryDir folder;
        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-monitor.tnc2", "--capture-form", form, "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(QDir(folder.path()).filePath("rwatch.lst")), expected);
        QVERIFY2(run.err.contains("5 packets, 2 lines skipped: 1 comment, 1 space in source call"),
            run.err.constData());
    }

    void positionsHeardAreKeptInTheDataFolder()
    {
        QTemporaryDir folder;
        const QString stnpos = QDir(folder.path()).filePath("STNPOS.OUT");
        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            RELAYWATCH_TEST_DATA "/standin/positions.tnc2", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QByteArray> lines = fileContent(stnpos).split('\n');
        QCOMPARE(lines.size(), 6); // marker, four records oldest heard first, the empty rest
        QVERIFY(lines[0].startsWith("# Relaywatch"));
        QVERIFY2(lines[3].startsWith("S|TEST1|"), lines[3].constData());
        QVERIFY2(lines[3].contains("|5131.00N|00011.00W|capture "), lines[3].constData());
        QVERIFY(lines[3].endsWith("|0|rf|TEST1\r"));
    }

    void aPositionFileOfSomeoneElseIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString stnpos = QDir(folder.path()).filePath("STNPOS.OUT");
        const QByteArray theirs("0|TEST1|/>|2026-12-22 12:00|5000.00N|00100.00E|0|0|mine|x\r\n");
        QFile file(stnpos);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(theirs);
        file.close();
        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            RELAYWATCH_TEST_DATA "/standin/positions.tnc2", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(stnpos), theirs);
        QCOMPARE(run.err.count("was not written by rwatch"), 1);
    }

    void theHostTraceShowsTheRunsCalls()
    {
        QTemporaryDir folder;
        const QString trace = QDir(folder.path()).filePath("trace.txt");
        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-monitor.tnc2", "--exit-at-end", "--trace-host", trace });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QByteArrayList calls;
        for (const QByteArray& line : fileContent(trace).split('\n')) {
            if (!line.isEmpty())
                calls.push_back(line.mid(25)); // after the time stamp
        }
        // Start-up, five beacons, the host closing, and the save between BeaconNotify calls.
        QCOMPARE(calls.size(), 10);
        QCOMPARE(calls.mid(0, 2), (QByteArrayList { "Map", "BeaconNotify true" }));
        QCOMPARE(calls[2],
            QByteArray(
                "NotifyBeaconData Callsign=\"RF1\" Header=\"RF1>APRS,DIGI1*,WIDE2-1 Port=1\" "
                "Admit=0"));
        QCOMPARE(calls.mid(7),
            (QByteArrayList { "UIView32IsClosing", "BeaconNotify false", "BeaconNotify true" }));
    }

    void badCommandLinesEndBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("complaint");
        QTest::newRow("unknown option")
            << QStringList { "--frobnicate" } << QByteArray("frobnicate");
        QTest::newRow("missing capture")
            << QStringList { "--capture", "/no/such/capture.tnc2" } << QByteArray("capture.tnc2");
        QTest::newRow("bad pace") << QStringList { "--pace", "fast" } << QByteArray("pace");
        QTest::newRow("missing folder")
            << QStringList { "--folder", "/no/such/folder" } << QByteArray("folder");
    }

    void badCommandLinesEndBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, complaint);
        const Run run = runRwatch(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(complaint), run.err.constData());
    }

    void helpAndVersion()
    {
        const Run help = runRwatch({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--capture"));
        const Run version = runRwatch({ "--version" });
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.out.contains("1.0.0"), version.out.constData());
    }
};

QTEST_GUILESS_MAIN(RwatchRunTest)
#include "RwatchRunTest.moc"
