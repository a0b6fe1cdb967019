// The KISS feeds against peers of the test's own: a TCP server on loopback and a pseudo-terminal
// standing in for a serial TNC.
#include "tests/aprs/Ax25TestFrames.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/RecordingFeedListener.h"

#include "feeds/KissSerialFeed.h"
#include "feeds/KissTcpFeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;
using namespace relaywatch::testing;

namespace {

// In the order sent, without the two malformed frames. An SSID of zero is not written, so TEST1
// has no suffix while TEST2 becomes TEST2-9.
const std::vector<std::string> kExpected = {
    "TEST1>APRS,RLY1,RLY3*,TRACE7-7:!5130.00N/00007.00W-one",
    "TEST2-9>APRS:>two \xc0\xdb",
    "TEST3>APRS,WIDE1-1:>three",
    "TEST4>APRS:>four",
};

// The test stream in writes: several frames in one, one frame across two, malformed ones
// between, and a port other than the first.
std::vector<QByteArray> streamWrites()
{
    // RLY1 and RLY3 both carry the true flag, yet the expected text stars only RLY3: one star
    // marks the path as used up to that point.
    const std::string one = kissFrame(uiFrame({ "APRS" }, { "TEST1" },
        { { "RLY1", 0, true }, { "RLY3", 0, true }, { "TRACE7", 7 } }, "!5130.00N/00007.00W-one"));
    // 0xC0 and 0xDB are KISS's own frame end and escape bytes, so they travel escaped and must
    // come out as plain data. An unescaped 0xC0 would end the frame early. The last argument is
    // the KISS port, counted from zero.
    const std::string two = kissFrame(uiFrame({ "APRS" }, { "TEST2", 9 }, {}, ">two \xc0\xdb"), 1);
    const std::string three
        = kissFrame(uiFrame({ "APRS" }, { "TEST3" }, { { "WIDE1", 1 } }, ">three"));
    const std::string four = kissFrame(uiFrame({ "APRS" }, { "TEST4" }, {}, ">four"));
    const std::string notUi = kissFrame(uiFrame({ "APRS" }, { "BAD1" }, {}, "x", 0x3F));
    const std::string tooLong = kissFrame(std::string(1500, 'x'));
    // The first write ends nine bytes into the third frame, so the feed must keep that piece until
    // the second write brings the rest.
    const std::string first = one + notUi + two + three.substr(0, 9);
    return { QByteArray::fromStdString(first), QByteArray::fromStdString(three.substr(9) + tooLong),
        QByteArray::fromStdString(four) };
}

LiveFeedTiming quickTiming()
{
    // Short waits keep the reconnect tests quick. The state text still says 1 s for the 200 ms
    // wait, as it shows whole seconds and not zero.
    LiveFeedTiming timing;
    timing.firstRetryMs = 200;
    timing.longestRetryMs = 400;
    return timing;
}

// ports holds one entry for each expected packet, in the same order. The lines are compared first,
// so a wrong number of packets fails there before ports is indexed.
void checkHeard(const RecordingFeedListener& listener, const std::vector<int>& ports)
{
    QCOMPARE(listener.lines(), kExpected);
    for (std::size_t i = 0; i < listener.packets.size(); ++i) {
        QCOMPARE(listener.packets[i].path, HeardPacket::Path::Radio);
        QCOMPARE(listener.packets[i].port, ports[i]);
    }
}

} // namespace

// Each private slot is a test with its own peer, listener and feed. The feeds work through the
// event loop, so the tests wait with QTRY macros and qWait(), which keep it running; a plain sleep
// would stall the feed.
class KissFeedTest : public QObject {
    Q_OBJECT

private slots:
    void tcpFramesArriveInOrder()
    {
        LoopbackServer tnc;
        QVERIFY(tnc.listen());
        RecordingFeedListener listener;
        KissTcpFeed feed(listener, HostPort { "127.0.0.1", tnc.port() }, quickTiming());
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        for (const QByteArray& bytes : streamWrites()) {
            QVERIFY(tnc.send(bytes));
            QTest::qWait(50); // separate reads on the feed's side
        }
        // Both malformed frames come before the fourth good one in the stream, so once four
        // packets are in, the drop counts checked below are final.
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), kExpected.size(), 10000);
        // Ports are reported counting from one: KISS port 1 of the second frame is heard as 2, and
        // port 0 as 1.
        checkHeard(listener, { 1, 2, 1, 1 });
        QCOMPARE(feed.stateText(),
            QStringLiteral("connected to 127.0.0.1:%1, 4 packets, 2 frames dropped (1 not a UI "
                           "frame, 1 too long)")
                .arg(tnc.port()));
        QCOMPARE(feed.name(), QStringLiteral("KISS 127.0.0.1:%1").arg(tnc.port()));
        QVERIFY(tnc.received(0).isEmpty()); // a listener sends nothing to the TNC

        // The TNC goes away and comes back; a frame cut by the drop is not joined to the next.
        QVERIFY(tnc.send(QByteArray::fromStdString(
            kissFrame(uiFrame({ "APRS" }, { "CUT1" }, {}, "x")).substr(0, 12))));
        // Gives the feed time to read the cut frame before the connection goes, so that there is a
        // remainder to discard.
        QTest::qWait(50);
        tnc.closeNewest();
        // The wait lasts only about 200 ms, so the recorded states are searched; the current one
        // may already have moved on.
        QTRY_VERIFY_WITH_TIMEOUT(
            listener.anyStateContains("retrying in 1 s (TNC closed the connection)"), 10000);
        // start() is not called again: the second connection comes from the feed's own retry.
        QTRY_COMPARE_WITH_TIMEOUT(tnc.connections(), qsizetype(2), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        QVERIFY(tnc.send(
            QByteArray::fromStdString(kissFrame(uiFrame({ "APRS" }, { "TEST5" }, {}, ">five")))));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), kExpected.size() + 1, 10000);
        QCOMPARE(listener.packets.back().tnc2, std::string("TEST5>APRS:>five"));
    }

    void tcpOverIpv6()
    {
        // The host is given without brackets, and the feed's name adds them to keep the port
        // apart. A machine without IPv6 loopback skips the test.
        LoopbackServer tnc { QHostAddress::LocalHostIPv6 };
        if (!tnc.listen())
            QSKIP("no IPv6 loopback here");
        RecordingFeedListener listener;
        KissTcpFeed feed(listener, HostPort { "::1", tnc.port() }, quickTiming());
        feed.start();
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        QVERIFY(tnc.send(
            QByteArray::fromStdString(kissFrame(uiFrame({ "APRS" }, { "TEST4" }, {}, ">four")))));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), std::size_t(1), 10000);
        QCOMPARE(feed.name(), QStringLiteral("KISS [::1]:%1").arg(tnc.port()));
    }

    void serialFramesArriveAndAVanishedDeviceIsReopened()
    {
        QTemporaryDir folder;
        // Serial ports are locked by name: one of this process's own.
        const QString link
            = QDir(folder.path())
                  .filePath(QStringLiteral("tnc%1").arg(QCoreApplication::applicationPid()));
        PtyPeer tnc(link);
        RecordingFeedListener listener;
        KissSerialFeed feed(listener, SerialDevice { link.toStdString(), 9600 }, quickTiming());
        feed.start();
        // Nothing is written until the feed has opened the device, so no frame depends on what the
        // terminal does with earlier bytes.
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Connected, 10000);
        for (const QByteArray& bytes : streamWrites()) {
            QVERIFY(tnc.write(bytes));
            QTest::qWait(50);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), kExpected.size(), 10000);
        checkHeard(listener, { 1, 2, 1, 1 });
        // Only the start is compared, which leaves the reasons in brackets to the TCP test; the
        // full text is printed on failure.
        QVERIFY2(feed.stateText().startsWith(
                     QStringLiteral("connected to %1 at 9600 baud, 4 packets, 2 frames dropped")
                         .arg(link)),
            qPrintable(feed.stateText()));

        // Pulled: the feed waits and tries again, and again while the device is missing.
        tnc.close();
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Waiting, 10000);
        // Two more attempts than now show that a failed retry leads to another one, not just that
        // a single retry was made.
        const int attempts = feed.attempts();
        QTRY_VERIFY_WITH_TIMEOUT(feed.attempts() >= attempts + 2, 10000);
        // The feed may be waiting or in the middle of an attempt here, so only Connected is ruled
        // out.
        QCOMPARE(feed.phase() == LiveFeed::Phase::Connected, false);

        // Plugged in again under the same name.
        QVERIFY(tnc.open());
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Connected, 10000);
        QVERIFY(tnc.write(QByteArray::fromStdString(
            kissFrame(uiFrame({ "APRS" }, { "TEST5" }, {}, ">five"), 2))));
        QTRY_COMPARE_WITH_TIMEOUT(listener.packets.size(), kExpected.size() + 1, 10000);
        QCOMPARE(listener.packets.back().tnc2, std::string("TEST5>APRS:>five"));
        // KISS port 2 is reported as 3, also after the device was reopened.
        QCOMPARE(listener.packets.back().port, 3);
    }

    void aMissingDeviceSaysWhy()
    {
        RecordingFeedListener listener;
        KissSerialFeed feed(listener, SerialDevice { "/nonexistent/ttyUSB9", 1200 }, quickTiming());
        feed.start();
        QTRY_COMPARE_WITH_TIMEOUT(feed.phase(), LiveFeed::Phase::Waiting, 10000);
        // The reason in the brackets is left open; only the wait before it is fixed.
        QVERIFY2(feed.stateText().startsWith("retrying in 1 s ("), qPrintable(feed.stateText()));
        // The name leaves out the speed, unlike the connected state text, which gives the baud
        // rate.
        QCOMPARE(feed.name(), QStringLiteral("KISS serial /nonexistent/ttyUSB9"));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop and process id used above
// without needing a display.
QTEST_GUILESS_MAIN(KissFeedTest)
#include "KissFeedTest.moc"
