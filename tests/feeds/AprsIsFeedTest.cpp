// The APRS-IS feed against a server of the test's own on loopback.
#include "tests/support/LoopbackServer.h"
#include "tests/support/RecordingFeedListener.h"

#include "feeds/AprsIsFeed.h"

#include <QTest>

using namespace relaywatch;

namespace {

AprsIsSettings settingsFor(const QString& host, quint16 port)
{
    AprsIsSettings settings;
    settings.server.host = host.toStdString();
    settings.server.port = port;
    settings.login = { "N0CALL-5", "-1", "Relaywatch", "1.0.0", "" };
    return settings;
}

// The text up to its first CR LF, or all of it.
QByteArray firstLine(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n");
    return end < 0 ? bytes : bytes.left(end + 2);
}

} // namespace

class AprsIsFeedTest : public QObject {
    Q_OBJECT

private slots:
    void loginLineExactly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("IPv4, receive-only")
            << "127.0.0.1"
            << ""
            << "-1" << int(PasscodeSource::None)
            << QByteArray("user N0CALL-5 pass -1 vers Relaywatch 1.0.0\r\n") << "(receive-only)";
        QTest::newRow("IPv6, filter")
            << "::1"
            << "r/51.5/-0.1/100"
            << "-1" << int(PasscodeSource::None)
            << QByteArray("user N0CALL-5 pass -1 vers Relaywatch 1.0.0 filter r/51.5/-0.1/100\r\n")
            << "(receive-only)";
        QTest::newRow("passcode and filter")
            << "127.0.0.1"
            << "r/-33.9/151.2/50"
            << "23456" << int(PasscodeSource::File)
            << QByteArray(
                   "user N0CALL-5 pass 23456 vers Relaywatch 1.0.0 filter r/-33.9/151.2/50\r\n")
            << "(passcode: from file)";
    }
    void loginLineExactly()
    {
        QFETCH(QString, address);
        QFETCH(QString, filter);
        QFETCH(QString, passcode);
        QFETCH(int, source);
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);

        LoopbackServer server { QHostAddress(address) };
        if (!server.listen())
            QSKIP("no loopback interface for this address family");
        RecordingFeedListener listener;
        AprsIsSettings settings = settingsFor(address, server.port());
        settings.login.filter = filter.toStdString();
        settings.login.passcode = passcode.toStdString();
        settings.passcodeSource = PasscodeSource(source);
        AprsIsFeed feed(listener, settings);
        feed.start();
        QTRY_COMPARE_WITH_TIMEOUT(server.received(0), line, 10000);
        QCOMPARE(feed.phase(), LiveFeed::Phase::Connected);
        QVERIFY2(feed.stateText().contains(shown), qPrintable(feed.stateText()));
        // The secret goes to the server and nowhere else.
        if (passcode != QLatin1String("-1")) {
            for (const QString& state : listener.states)
                QVERIFY2(!state.contains(passcode), qPrintable(state));
        }
    }

    void linesAsTheyCome()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        RecordingFeedListener listener;
        AprsIsFeed feed(listener, settingsFor("127.0.0.1", server.port()));
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.newestConnected(), 10000);

        const QByteArray head = "TEST1>APRS,qAR,GATE9:";
        const QByteArray longest = head + QByteArray(512 - head.size(), 'x');
        const QByteArray tooLong = head + QByteArray(513 - head.size(), 'y');
        QVERIFY(server.send("# aprsc 2.1.10-gd72a17c\r\n"
                            "# logresp N0CALL-5 unverified, server T2TEST\r\n"
                            "TEST1>APRS,WIDE1-1,qAR,GATE9:!5130.00N/00007.00W-one\r\n"
                            "# 23 Dec 2026 21:00:00 GMT T2TEST 127.0.0.1:14580\r\n"
            + tooLong + "\r\n" + longest + "\r\nTEST2>APRS,TCPIP*,qAC,T2TEST:>two"));
        QVERIFY(server.send("\r\nTEST3>APRS,qAO,GATE7:>three\n"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), std::size_t(4), 10000);
        QCOMPARE(listener.lines(),
            (std::vector<std::string> { "TEST1>APRS,WIDE1-1,qAR,GATE9:!5130.00N/00007.00W-one",
                longest.toStdString(), "TEST2>APRS,TCPIP*,qAC,T2TEST:>two",
                "TEST3>APRS,qAO,GATE7:>three" }));
        for (const HeardPacket& packet : listener.packets)
            QCOMPARE(packet.path, HeardPacket::Path::Internet);
        QCOMPARE(feed.stateText(),
            QStringLiteral("connected to 127.0.0.1:%1 as N0CALL-5 (receive-only), login "
                           "unverified by T2TEST, 4 packets, 1 line dropped (1 too long)")
                .arg(server.port()));
        QCOMPARE(feed.name(), QStringLiteral("APRS-IS 127.0.0.1:%1").arg(server.port()));
    }

    void nameResolvesOnThisMachine()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        RecordingFeedListener listener;
        AprsIsFeed feed(listener, settingsFor("localhost", server.port()));
        feed.start();
        QTRY_COMPARE_WITH_TIMEOUT(firstLine(server.received(0)),
            QByteArray("user N0CALL-5 pass -1 vers Relaywatch 1.0.0\r\n"), 15000);
    }

    void reconnectsWhenTheServerCloses()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        RecordingFeedListener listener;
        AprsIsFeed feed(listener, settingsFor("127.0.0.1", server.port()));
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.newestConnected(), 10000);
        QVERIFY(server.send("TEST1>APRS,qAR,GATE9:>before\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), std::size_t(1), 10000);
        server.closeNewest();
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), qsizetype(2), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!server.received(1).isEmpty(), 10000);
        QCOMPARE(server.received(1), QByteArray("user N0CALL-5 pass -1 vers Relaywatch 1.0.0\r\n"));
        QVERIFY(listener.anyStateContains("retrying in 1 s (server closed the connection)"));
        QVERIFY(server.send("TEST2>APRS,qAR,GATE9:>after\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), std::size_t(2), 10000);
        QCOMPARE(listener.packets.back().tnc2, std::string("TEST2>APRS,qAR,GATE9:>after"));
        QCOMPARE(feed.attempts(), 2);
    }

    // The server closes in the middle of a line: the part is no packet, and is counted.
    void aLineCutByTheCloseIsCounted()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        RecordingFeedListener listener;
        AprsIsFeed feed(listener, settingsFor("127.0.0.1", server.port()));
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.newestConnected(), 10000);
        QVERIFY(server.send("TEST1>APRS,qAR,GATE9:>whole\r\nTEST2>APRS,qAR,GATE9:>cut o"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), std::size_t(1), 10000);
        server.closeNewest();
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Waiting, 10000);
        QVERIFY2(feed.stateText().endsWith("1 packet, 1 line dropped (1 cut off)"),
            qPrintable(feed.stateText()));
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), qsizetype(2), 15000);
        QCOMPARE(listener.packets.size(), std::size_t(1));
    }

    // Refused twice, so the wait doubles; a session that heard something starts it afresh.
    void reconnectsAfterRefusalWithBackoff()
    {
        quint16 port = 0;
        {
            LoopbackServer probe;
            QVERIFY(probe.listen());
            port = probe.port();
        }
        RecordingFeedListener listener;
        AprsIsFeed feed(listener, settingsFor("127.0.0.1", port));
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            listener.anyStateContains("retrying in 2 s (connection refused)"), 15000);
        QVERIFY(listener.anyStateContains("retrying in 1 s (connection refused)"));

        LoopbackServer server;
        if (!server.listen(port))
            QSKIP("the free port was taken in the meantime");
        QTRY_VERIFY_WITH_TIMEOUT(server.newestConnected(), 15000);
        QVERIFY(server.send("# logresp N0CALL-5 verified, server T2LOOP\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(feed.stateText().contains("login verified by T2LOOP"), 10000);
        server.closeNewest();
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Waiting, 10000);
        QVERIFY2(feed.stateText().startsWith("retrying in 1 s (server closed the connection)"),
            qPrintable(feed.stateText()));
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), qsizetype(2), 15000);
    }

    void aSilentServerIsLeftAndKeepalivesKeepItUp()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        RecordingFeedListener listener;
        AprsIsSettings settings = settingsFor("127.0.0.1", server.port());
        settings.timing.silenceLimitMs = 2500;
        AprsIsFeed feed(listener, settings);
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.newestConnected(), 10000);

        // Keepalives well inside the limit hold the connection for two limits.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QVERIFY(server.send("# keepalive\r\n"));
            QTest::qWait(100);
        }
        QCOMPARE(server.connections(), qsizetype(1));
        QCOMPARE(feed.phase(), LiveFeed::Phase::Connected);

        // Then nothing: the feed gives up and comes back.
        QTRY_VERIFY_WITH_TIMEOUT(
            listener.anyStateContains("retrying in 1 s (nothing heard for 3 s)"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), qsizetype(2), 15000);
        QVERIFY(listener.packets.empty());
    }
};

QTEST_GUILESS_MAIN(AprsIsFeedTest)
#include "AprsIsFeedTest.moc"
