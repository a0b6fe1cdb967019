// rwatch fed by a loopback APRS-IS server of the test's own: the login it sends, the list it
// saves, where the passcode never shows, and no beacon lost to the save at the end.
#include "tests/support/FileContent.h"
#include "tests/support/LoopbackServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace relaywatch;

namespace {

const QByteArray kPasscode = "23456";

// rwatch running with a temporary folder; its standard error collected as it comes.
class RunningRwatch {
public:
    RunningRwatch(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(RWATCH_EXECUTABLE), arguments);
    }
    ~RunningRwatch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    const QByteArray& err()
    {
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    QByteArray commandLine() const
    {
        return fileContent(QStringLiteral("/proc/%1/cmdline").arg(m_process.processId()));
    }
    // SIGTERM, without waiting.
    void signalTerm() { ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM); }
    // SIGTERM, then the exit code (-1 when it did not end normally).
    int terminate()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            return -1;
        err();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

QProcessEnvironment environmentWith(const QString& name, const QString& value)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("RWATCH_PASSCODE"));
    if (!name.isEmpty())
        environment.insert(name, value);
    return environment;
}

// The last "N packets" rwatch reported for its APRS-IS feed.
int lastPacketCount(const QByteArray& err)
{
    static const QRegularExpression count(
        QStringLiteral("rwatch: APRS-IS [^\\n]*, (\\d+) packets"));
    int last = -1;
    auto matches = count.globalMatch(QString::fromLatin1(err));
    while (matches.hasNext())
        last = matches.next().captured(1).toInt();
    return last;
}

} // namespace

class RwatchLiveFeedTest : public QObject {
    Q_OBJECT

private slots:
    // Every change of words on standard error as it happens, each wait as long as it says.
    void aRefusedFeedSaysEveryStepAsItHappens()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString server = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        QTemporaryDir folder;
        RunningRwatch rwatch({ "--folder", folder.path(), "--tiles", "none", "--aprs-is", server,
                                 "--call", "N0CALL", "--filter", "r/51.5/-0.1/100" },
            environmentWith({}, {}));
        const QByteArray prefix = "rwatch: APRS-IS " + server.toLatin1() + ": ";
        QList<QByteArray> lines;
        // Each line was written after the look before the one that found it began (a look
        // takes in all that came before it), and before that look ended.
        QList<qint64> writtenAfter;
        QList<qint64> heardAt;
        QElapsedTimer clock;
        clock.start();
        qsizetype taken = 0;
        qint64 lookBefore = 0;
        while (lines.size() < 6 && clock.elapsed() < 20000) {
            const qint64 look = clock.elapsed();
            QTest::qWait(5);
            const QByteArray& err = rwatch.err();
            qsizetype end;
            while ((end = err.indexOf('\n', taken)) >= 0) {
                const QByteArray line = err.mid(taken, end - taken);
                taken = end + 1;
                if (line.startsWith(prefix)) {
                    lines << line.mid(prefix.size());
                    writtenAfter << lookBefore;
                    heardAt << clock.elapsed();
                }
            }
            lookBefore = look;
        }
        QCOMPARE(rwatch.terminate(), 0);
        const QByteArray connecting
            = "connecting to " + server.toLatin1() + " as N0CALL (receive-only), 0 packets";
        QCOMPARE(lines.mid(0, 6),
            (QList<QByteArray> { connecting, "retrying in 1 s (connection refused), 0 packets",
                connecting, "retrying in 2 s (connection refused), 0 packets", connecting,
                "retrying in 4 s (connection refused), 0 packets" }));
        // Each attempt comes when its wait is over, not sooner. The gaps run from the earliest
        // the wait's line can have been written to the latest the next attempt's can, so a line
        // this test read late (a loaded machine, a sanitizer build) cannot shorten them; the
        // bounds allow a quarter of each wait for rwatch's own delay between starting the wait
        // and saying so.
        const auto gap
            = [&](int wait, int attempt) { return heardAt[attempt] - writtenAfter[wait]; };
        QVERIFY2(gap(1, 2) >= 750, qPrintable(QString::number(gap(1, 2))));
        QVERIFY2(gap(3, 4) >= 1500, qPrintable(QString::number(gap(3, 4))));
    }

    // The filtered port without a filter hears next to nothing: one line says so, and how.
    void aLoginOnTheFilteredPortWithoutAFilterIsWarnedOnce_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<bool>("warned");
        QTest::newRow("14580 without a filter") << 14580 << QStringList {} << true;
        QTest::newRow("14580 with a filter")
            << 14580 << QStringList { "--filter", "r/51.5/-0.1/100" } << false;
        QTest::newRow("full feed port without a filter") << 10152 << QStringList {} << false;
    }

    void aLoginOnTheFilteredPortWithoutAFilterIsWarnedOnce()
    {
        QFETCH(int, port);
        QFETCH(QStringList, filter);
        QFETCH(bool, warned);
        QTemporaryDir folder;
        const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
        RunningRwatch rwatch(QStringList { "--folder", folder.path(), "--tiles", "none",
                                 "--aprs-is", server, "--call", "N0CALL" }
                + filter,
            environmentWith({}, {}));
        // Whatever answers there (most likely nothing), the second attempt comes after the
        // warning would have.
        QTRY_VERIFY_WITH_TIMEOUT(rwatch.err().count("connecting to") >= 1, 20000);
        QTest::qWait(200);
        QCOMPARE(rwatch.terminate(), 0);
        const QByteArray warning = "rwatch: APRS-IS " + server.toLatin1()
            + ": no filter: port 14580 sends nothing but messages to N0CALL; give a filter, e.g. "
              "--filter r/51.5/-0.1/100";
        QCOMPARE(rwatch.err().count(warning), warned ? 1 : 0);
        QCOMPARE(rwatch.err().count("no filter"), warned ? 1 : 0);
    }

    // Without a feed on the command line rwatch hears the feeds saved by the Feeds dialog; the
    // command line's feeds are for their run only and leave the saved ones alone.
    void savedFeedsAreHeardWhenTheCommandLineNamesNone()
    {
        LoopbackServer saved;
        LoopbackServer given;
        QVERIFY(saved.listen() && given.listen());
        QTemporaryDir home;
        QTemporaryDir folder;
        const QString conf = home.filePath(QStringLiteral("config/Relaywatch/rwatch.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(conf).path()));
        {
            QSettings settings(conf, QSettings::IniFormat);
            settings.beginGroup(QStringLiteral("feeds"));
            settings.beginWriteArray(QStringLiteral("feed"), 1);
            settings.setArrayIndex(0);
            settings.setValue(QStringLiteral("kind"), QStringLiteral("kiss"));
            settings.setValue(
                QStringLiteral("address"), QStringLiteral("127.0.0.1:%1").arg(saved.port()));
            settings.endArray();
        }
        const QByteArray before = fileContent(conf);
        QProcessEnvironment environment = environmentWith(QStringLiteral("HOME"), home.path());
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));

        {
            RunningRwatch rwatch({ "--folder", folder.path(), "--tiles", "none" }, environment);
            QTRY_VERIFY_WITH_TIMEOUT(saved.newestConnected(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(rwatch.err().contains("rwatch: KISS 127.0.0.1:"
                                         + QByteArray::number(saved.port()) + ": connected"),
                20000);
            QCOMPARE(rwatch.terminate(), 0);
        }
        {
            RunningRwatch rwatch({ "--folder", folder.path(), "--tiles", "none", "--kiss",
                                     QStringLiteral("127.0.0.1:%1").arg(given.port()) },
                environment);
            QTRY_VERIFY_WITH_TIMEOUT(given.newestConnected(), 20000);
            QTest::qWait(300);
            QCOMPARE(rwatch.terminate(), 0);
        }
        QCOMPARE(saved.connections(), qsizetype(1));
        QCOMPARE(fileContent(conf), before);
    }

    void passcodeFromFileOrEnvironmentGoesToTheServerOnly_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file") << true << "(passcode: from file)";
        QTest::newRow("environment") << false << "(passcode: from environment)";
    }
    void passcodeFromFileOrEnvironmentGoesToTheServerOnly()
    {
        QFETCH(bool, fromFile);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        LoopbackServer server;
        QVERIFY(server.listen());

        QStringList arguments { "--folder", folder.path(), "--aprs-is",
            QStringLiteral("127.0.0.1:%1").arg(server.port()), "--call", "n0call-5", "--filter",
            "r/51.5/-0.1/100", "--trace-host", dir.filePath("trace.txt") };
        QProcessEnvironment environment = environmentWith({}, {});
        if (fromFile) {
            QFile passcodeFile(dir.filePath("passcode"));
            QVERIFY(passcodeFile.open(QIODevice::WriteOnly));
            passcodeFile.write("  " + kPasscode + "  \r\n");
            passcodeFile.close();
            arguments << "--passcode-file" << passcodeFile.fileName();
        } else {
            environment = environmentWith(QStringLiteral("RWATCH_PASSCODE"), kPasscode);
        }
        RunningRwatch rwatch(arguments, environment);

        QTRY_COMPARE_WITH_TIMEOUT(server.received(0),
            "user N0CALL-5 pass " + kPasscode + " vers Relaywatch 1.0.0 filter r/51.5/-0.1/100\r\n",
            30000);
        QVERIFY(server.send("# aprsc 2.1.10\r\n# logresp N0CALL-5 verified, server T2LOOP\r\n"
                            "TEST1>APRS,RLY1*,qAR,GATE9:!5130.00N/00007.00W-\r\n"
                            "TEST2>APRS,TCPIP*,qAC,T2LOOP:>hello\r\n"
                            "TEST1>APRS,RLY2*,qAR,GATE7:>again\r\n"
                            "a line with no colon\r\n"));
        // The new drop reason is shown at once: by then every packet before it was heard.
        QTRY_VERIFY_WITH_TIMEOUT(rwatch.err().contains("1 no colon"), 30000);
        QVERIFY2(rwatch.err().contains(shown.toLatin1()), rwatch.err().constData());
        QVERIFY(rwatch.err().contains("login verified by T2LOOP"));
        const QByteArray commandLine = rwatch.commandLine();
        QVERIFY(commandLine.contains("--aprs-is"));
        QVERIFY(!commandLine.contains(kPasscode));

        QCOMPARE(rwatch.terminate(), 0);
        // TEST2 sent its own packet to the server (qAC): not heard on the air, not recorded.
        QCOMPARE(fileContent(dir.filePath("rwatch.lst")),
            QByteArray("TEST1       \tRLY1,GATE9:,RLY2,GATE7:,\r\n"));
        QVERIFY(!rwatch.err().contains(kPasscode));
        QVERIFY(fileContent(dir.filePath("trace.txt")).contains("NotifyBeaconData"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (name != QLatin1String("passcode"))
                QVERIFY2(!fileContent(dir.filePath(name)).contains(kPasscode), qPrintable(name));
        }
    }

    // The server sends fast and keeps sending while rwatch is told to end: every beacon rwatch
    // heard before the end is in the list it saved.
    void endingDuringHeavyTrafficLosesNoBeacon()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        LoopbackServer server;
        QVERIFY(server.listen());
        RunningRwatch rwatch(
            { "--folder", folder.path(), "--aprs-is",
                QStringLiteral("127.0.0.1:%1").arg(server.port()), "--call", "N0CALL" },
            environmentWith({}, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!server.received(0).isEmpty(), 30000);

        // Beacon k comes from station S(k % 400) through the IGate G(k): each beacon leaves a
        // relay of its own in its station's row.
        constexpr int kStations = 400;
        constexpr int kBeacons = 40000;
        int sent = 0;
        bool terminated = false;
        QElapsedTimer clock;
        clock.start();
        while (sent < kBeacons && clock.elapsed() < 60000) {
            QByteArray burst;
            for (int i = 0; i < 200 && sent < kBeacons; ++i, ++sent)
                burst += QStringLiteral("S%1>APRS,qAR,G%2:>x\r\n")
                             .arg(sent % kStations)
                             .arg(sent)
                             .toLatin1();
            if (!server.send(burst))
                break;
            QTest::qWait(1);
            if (!terminated && sent >= kBeacons / 2) {
                terminated = true;
                rwatch.signalTerm();
            }
        }
        QVERIFY(terminated);
        QCOMPARE(rwatch.terminate(), 0);
        const int heard = lastPacketCount(rwatch.err());
        QVERIFY2(heard > 0, rwatch.err().constData());
        qInfo("%d of %d beacons sent, %d heard before the end", sent, kBeacons, heard);

        QHash<QByteArray, QByteArray> rows;
        for (const QByteArray& line : fileContent(dir.filePath("rwatch.lst")).split('\n')) {
            if (line.size() > 12)
                rows.insert(line.left(12).trimmed(), line.mid(13));
        }
        for (int k = 0; k < heard; ++k) {
            const QByteArray station = "S" + QByteArray::number(k % kStations);
            const QByteArray relay = "G" + QByteArray::number(k) + ":,";
            const QByteArray row = rows.value(station);
            QVERIFY2(row.startsWith(relay) || row.contains("," + relay),
                qPrintable(QStringLiteral("beacon %1 of %2 heard is missing").arg(k).arg(heard)));
        }
    }
};

QTEST_GUILESS_MAIN(RwatchLiveFeedTest)
#include "RwatchLiveFeedTest.moc"
