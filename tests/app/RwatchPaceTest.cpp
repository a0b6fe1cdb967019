// rwatch --pace N: every packet of the capture, in capture order, never ahead of the pace. How
// close it keeps to N is a benchmark figure (bench/app/PaceBench.cpp), not a timed test.
#include "tests/support/FileContent.h"
#include "tests/support/HostTraceLines.h"
#include "tests/support/RwatchProcess.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace relaywatch;

namespace {

// Empty when beacon first + i came no sooner than i / pace after startMs (less 2 % and 20 ms
// for the clocks' grain); otherwise the first that came early.
QString notEarly(
    const std::vector<TracedBeacon>& beacons, std::size_t first, qint64 startMs, double pace)
{
    for (std::size_t i = first; i < beacons.size(); ++i) {
        const double dueMs = double(i - first) * 1000.0 / pace;
        const qint64 cameMs = beacons[i].msSinceEpoch - startMs;
        if (cameMs < dueMs * 0.98 - 20)
            return QStringLiteral("packet %1 came %2 ms after the start, due after %3 ms")
                .arg(i)
                .arg(cameMs)
                .arg(dueMs);
    }
    return {};
}

} // namespace

class RwatchPaceTest : public QObject {
    Q_OBJECT

private slots:
    void aPacedCaptureArrivesWholeInOrderAndNotEarly_data()
    {
        QTest::addColumn<double>("pace");
        QTest::addColumn<int>("packets");
        QTest::newRow("slower than the timer's tick") << 150.0 << 300;
        QTest::newRow("several packets a millisecond") << 4000.0 << 3000;
    }
    void aPacedCaptureArrivesWholeInOrderAndNotEarly()
    {
        QFETCH(double, pace);
        QFETCH(int, packets);
        QTemporaryDir data;
        const QString capture = QDir(data.path()).filePath("capture.tnc2");
        const QString trace = QDir(data.path()).filePath("trace.txt");
        writeTestFile(capture, radioCapture(packets, "P"));
        const RwatchRun run
            = runRwatch({ "--folder", data.path(), "--capture", capture, "--pace",
                            QString::number(pace), "--exit-at-end", "--trace-host", trace },
                {}, 120000);
        QVERIFY2(run.exitCode == 0, run.err.constData());

        const QByteArray traced = fileContent(trace);
        const std::vector<TracedBeacon> beacons = tracedBeacons(traced);
        QCOMPARE(int(beacons.size()), packets);
        for (int i = 0; i < packets; ++i)
            QCOMPARE(beacons[std::size_t(i)].callsign, "P" + QByteArray::number(i));
        QCOMPARE(fileContent(QDir(data.path()).filePath("rwatch.lst")),
            listOfRadioCapture(packets, "P"));

        // Beacons flow from the host's first "BeaconNotify true" on, so the pace starts no
        // sooner: packet i is due i / pace after it. A busy machine may make a packet late,
        // nothing makes one early. The first beacon's own time is no such mark: the host may
        // pass it to the add-on late, and the packets due meanwhile then follow at once.
        const qint64 flowing = firstTracedCall(traced, "BeaconNotify true");
        QVERIFY(flowing > 0);
        QVERIFY2(notEarly(beacons, 0, flowing, pace).isEmpty(),
            qPrintable(notEarly(beacons, 0, flowing, pace)));
        const double nominalMs = (packets - 1) * 1000.0 / pace;
        const qint64 tookMs = beacons.back().msSinceEpoch - beacons.front().msSinceEpoch;
        qInfo("%d packets at %g a second: %lld ms, %.0f ms nominal", packets, pace, tookMs,
            nominalMs);
        QVERIFY2(tookMs < nominalMs * 4 + 2000, qPrintable(QString::number(tookMs)));
    }

    // Standard input that goes quiet for a while: the time without packets earns no burst
    // when they come again.
    void aQuietInputEarnsNoBurst()
    {
        QTemporaryDir data;
        const QString trace = QDir(data.path()).filePath("trace.txt");
        QProcess rwatch;
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", data.path(), "--capture", "-", "--pace", "100", "--exit-at-end",
                "--trace-host", trace });
        QVERIFY(rwatch.waitForStarted());
        const QByteArray lines = radioCapture(40, "Q");
        const QList<QByteArray> split = lines.split('\n');
        const auto linesFrom = [&split](int first, int count) {
            QByteArray part;
            for (int i = first; i < first + count; ++i)
                part += split[i] + '\n';
            return part;
        };
        rwatch.write(linesFrom(0, 10));
        QTRY_COMPARE_WITH_TIMEOUT(tracedBeacons(fileContent(trace)).size(), std::size_t(10), 30000);
        QTest::qWait(1500);
        // The pace starts afresh once these lines are read, which is after this moment.
        const qint64 resumed = QDateTime::currentMSecsSinceEpoch();
        rwatch.write(linesFrom(10, 30));
        rwatch.closeWriteChannel();
        QVERIFY(rwatch.waitForFinished(60000));
        QCOMPARE(rwatch.exitCode(), 0);

        const std::vector<TracedBeacon> beacons = tracedBeacons(fileContent(trace));
        QCOMPARE(beacons.size(), std::size_t(40));
        for (std::size_t i = 0; i < beacons.size(); ++i)
            QCOMPARE(beacons[i].callsign, "Q" + QByteArray::number(qulonglong(i)));
        // 30 packets after the quiet time: 290 ms at 100 a second, not one burst. Timed from
        // when they were written: the host may pass the first of them to the add-on late.
        QVERIFY2(notEarly(beacons, 10, resumed, 100).isEmpty(),
            qPrintable(notEarly(beacons, 10, resumed, 100)));
    }
};

QTEST_GUILESS_MAIN(RwatchPaceTest)
#include "RwatchPaceTest.moc"
