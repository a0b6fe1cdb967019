// The stand-in host with live feeds: an APRS-IS server and a KISS TNC of the test's own on
// loopback and a serial TNC on a pseudo-terminal, all at once; the beacons the add-on gets, the
// status bar, and the orderly stop.
#include "tests/aprs/Ax25TestFrames.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PtyPeer.h"

#include "map/StandinMap.h"
#include "standin/StandinHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

using namespace relaywatch;
using namespace relaywatch::testing;

namespace {

// Joins call sign and header into one text, so a single comparison checks both along with the
// order of arrival.
class BeaconSink : public HostApplicationEvents {
public:
    void NotifyBeaconData(HostStation& cStn) override
    {
        beacons.push_back(cStn.Callsign() + " " + cStn.Header());
    }
    void UIView32IsClosing() override { }

    std::vector<std::string> beacons;
};

} // namespace

class LiveFeedsHostTest : public QObject {
    Q_OBJECT

private slots:
    void everyFeedAtOnceWithTheHostsHeaderForms()
    {
        LoopbackServer aprsIs;
        LoopbackServer tnc;
        // Listening comes before the options are filled in, because the port numbers put there are
        // known only once the servers listen.
        QVERIFY(aprsIs.listen());
        QVERIFY(tnc.listen());
        StandinOptions options;
        options.live.aprsIsServers.push_back({ "127.0.0.1", aprsIs.port() });
        options.live.login.call = "N0CALL";
        options.live.kissServers.push_back({ "127.0.0.1", tnc.port() });
        QTemporaryDir folder;
        const QString device
            = QDir(folder.path())
                  .filePath(QStringLiteral("tnc%1").arg(QCoreApplication::applicationPid()));
        // The device must exist before the host tries to open it. Being declared earlier, it also
        // outlives the host, which is destroyed first.
        PtyPeer serial(device);
        options.live.kissDevices.push_back({ device.toStdString(), 4800 });
        std::unique_ptr<StandinHost> host = createStandinHost(options);
        BeaconSink sink;
        host->connectEvents(&sink);
        host->BeaconNotify(true);

        // Waiting for the login line shows that the server has a client before anything is sent to
        // it. Pass -1 is the receive-only login that the status bar reports below.
        QTRY_COMPARE_WITH_TIMEOUT(
            aprsIs.received(0), QByteArray("user N0CALL pass -1 vers Relaywatch 1.0.0\r\n"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        // Each feed sends one packet, and the test waits for its beacon before the next feed
        // sends. Three independent connections would otherwise deliver in no fixed order.
        QVERIFY(aprsIs.send("TEST1>APRS,RLY1*,qAR,GATE9:!5130.00N/00007.00W-\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.beacons.size(), std::size_t(1), 10000);
        // KISS counts ports from zero and the header from one, so port 1 here becomes Port=2. RLY1
        // and RLY3 have both repeated the frame, but only the last used one gets the star;
        // TRACE7-7 has not been used.
        QVERIFY(tnc.send(QByteArray::fromStdString(
            kissFrame(uiFrame({ "APRS" }, { "TEST2" },
                          { { "RLY1", 0, true }, { "RLY3", 0, true }, { "TRACE7", 7 } }, ">hi"),
                1))));
        QTRY_COMPARE_WITH_TIMEOUT(sink.beacons.size(), std::size_t(2), 10000);
        // A frame written before the host has opened the device could be lost, so the test waits
        // for the status text first.
        QTRY_VERIFY_WITH_TIMEOUT(host->mapWindow().feedStates().contains(
                                     QStringLiteral("connected to %1 at 4800 baud").arg(device)),
            10000);
        // With no port given the frame is for port 0, which the header shows as Port=1.
        QVERIFY(serial.write(QByteArray::fromStdString(
            kissFrame(uiFrame({ "APRS" }, { "TEST3" }, { { "RLY5", 0, true } }, ">serial")))));
        QTRY_COMPARE_WITH_TIMEOUT(sink.beacons.size(), std::size_t(3), 10000);
        QCOMPARE(sink.beacons,
            (std::vector<std::string> { "TEST1 TEST1>APRS,RLY1*,qAR,GATE9:",
                "TEST2 TEST2>APRS,RLY1,RLY3*,TRACE7-7 Port=2", "TEST3 TEST3>APRS,RLY5* Port=1" }));

        // Both feeds on the map window's status bar.
        QTRY_VERIFY_WITH_TIMEOUT(
            host->mapWindow().feedStates().contains(
                QStringLiteral("KISS 127.0.0.1:%1: connected").arg(tnc.port())),
            10000);
        // The single argument fills both %1 places, since server and connected address are the
        // same here.
        QTRY_VERIFY_WITH_TIMEOUT(host->mapWindow().feedStates().contains(QStringLiteral(
                                     "APRS-IS 127.0.0.1:%1: connected to 127.0.0.1:%1 as N0CALL "
                                     "(receive-only), 1 packet")
                                                                             .arg(aprsIs.port())),
            10000);
    }

    // Beacons held while BeaconNotify was off reach the add-on when the host stops its feeds,
    // and nothing heard afterwards does.
    void stoppingHandsOverWhatWasHeard()
    {
        LoopbackServer aprsIs;
        QVERIFY(aprsIs.listen());
        StandinOptions options;
        options.live.aprsIsServers.push_back({ "127.0.0.1", aprsIs.port() });
        options.live.login.call = "N0CALL";
        std::unique_ptr<StandinHost> host = createStandinHost(options);
        BeaconSink sink;
        host->connectEvents(&sink);
        // BeaconNotify has not been called yet, so whatever arrives from here on is held by the
        // host.
        QTRY_VERIFY_WITH_TIMEOUT(aprsIs.newestConnected(), 10000);
        QVERIFY(aprsIs.send("TEST1>APRS,qAR,GATE1:>one\r\nTEST2>APRS,qAR,GATE2:>two\r\n"));
        // Both packets must be waiting before the feeds are stopped; otherwise the test could stop
        // the host before it had read them.
        QTRY_COMPARE_WITH_TIMEOUT(host->waitingBeacons(), std::size_t(2), 10000);
        QVERIFY(sink.beacons.empty());

        host->BeaconNotify(true);
        // No event loop runs between this call and the comparison, so both held beacons must have
        // been delivered, in order, by the time it returns.
        host->stopFeeds();
        QCOMPARE(sink.beacons,
            (std::vector<std::string> {
                "TEST1 TEST1>APRS,qAR,GATE1:", "TEST2 TEST2>APRS,qAR,GATE2:" }));
        QTRY_VERIFY_WITH_TIMEOUT(!aprsIs.newestConnected(), 10000);
        // The result is not checked, because the client has already gone and the send may well
        // fail.
        aprsIs.send("TEST3>APRS,qAR,GATE3:>late\r\n");
        // There is no event to wait for when nothing should happen, so a fixed time is given for a
        // late beacon or a new connection to show itself. The connection count staying at 1 rules
        // out a reconnect.
        QTest::qWait(200);
        QCOMPARE(sink.beacons.size(), std::size_t(2));
        QCOMPARE(aprsIs.connections(), qsizetype(1));
    }
};

// Supplies main with an application object. The moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(LiveFeedsHostTest)
#include "LiveFeedsHostTest.moc"
