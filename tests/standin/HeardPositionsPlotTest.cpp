// Positions the stand-in host decoded from what it heard reach the add-on's lookup and plot.
#include "standin/StandinHost.h"

#include "map/StandinMap.h"
#include "mapplot/RelayMapPlot.h"
#include "positions/PositionDatabase.h"
#include "standin/positions/HeardPositionFile.h"
#include "standin/positions/HeardPositionWriter.h"
#include "tests/support/RecordingHostMap.h"
#include "tests/support/WaitLimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace relaywatch;

namespace {

// The macro has to expand to a string literal, since the path is made by joining two adjacent
// literals at compile time.
const std::string kCapture = RELAYWATCH_TEST_DATA "/standin/positions.tnc2";

// Counts events without looking at the stations. The closing count is what the tests wait on: with
// exitAtEnd set, it shows that the capture has been worked through, so the other results can then
// be checked.
class ClosingSink : public HostApplicationEvents {
public:
    void NotifyBeaconData(HostStation&) override { ++beacons; }
    void UIView32IsClosing() override { ++closing; }
    int beacons = 0;
    int closing = 0;
};

// True when map drew something whose recorded call begins with start.
bool drawn(const RecordingHostMap& map, const std::string& start)
{
    // rfind with position 0 tries only the very start of the call, so this is a prefix test.
    // Callers can leave out the font and flag fields that the recording map puts at the end.
    return std::any_of(map.calls.begin(), map.calls.end(),
        [&](const std::string& call) { return call.rfind(start, 0) == 0; });
}

} // namespace

class HeardPositionsPlotTest : public QObject {
    Q_OBJECT

private slots:
    void aCaptureIsPlottedFromItsOwnPositions()
    {
        // The folder outlives the host's block below, because the file the host leaves there is
        // read back afterwards.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            // The inner block ends the host's life before the file is opened. Reading STNPOS.OUT
            // inside it could come before the host had written its final state.
            StandinOptions options;
            options.captureFile = kCapture;
            options.exitAtEnd = true;
            options.dataFolder = folder.path().toStdString();
            StandinHost host(options);
            ClosingSink sink;
            host.connectEvents(&sink);
            host.BeaconNotify(true);
            // This runs the event loop until the close event arrives. The beacon and position
            // counts below are final only after that.
            QTRY_COMPARE_WITH_TIMEOUT(sink.closing, 1, kWorkWaitMs);
            QCOMPARE(sink.beacons, 9);

            const HeardPositions& positions = host.heardPositions();
            // Nine beacons leave five names, because later reports replace earlier ones and some
            // leave no position. The five are TEST1, GATE9, OBJ1 and TEST4, checked here, and
            // DIGI1, which is plotted further down.
            QCOMPARE(positions.size(), std::size_t { 5 });
            // The newest position wins; a killed object is gone.
            QCOMPARE(positions.find("TEST1")->latitudeText, std::string("5131.00N"));
            QCOMPARE(positions.find("TEST1")->path, HeardPacket::Path::Radio);
            QCOMPARE(positions.find("GATE9")->path, HeardPacket::Path::Internet);
            QCOMPARE(positions.find("OBJ1")->sender, std::string("TEST2"));
            QVERIFY(!positions.find("OBJ2"));
            QVERIFY(!positions.find("TEST3"));
            QVERIFY(!positions.find("TEST2"));
            // Third-party traffic: the inner station's position, sent on the air by the gate.
            QCOMPARE(positions.find("TEST4")->latitudeText, std::string("5125.00N"));
            QCOMPARE(positions.find("TEST4")->sender, std::string("GATE9"));
        }
        // Closing wrote the file.
        QFile file(QDir(folder.path()).filePath(QStringLiteral("STNPOS.OUT")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The view is given its size explicitly, so the check sees the whole file rather than
        // stopping at a zero byte.
        QVERIFY(isHeardPositionFile(std::string_view(bytes.constData(), bytes.size())));
        QVERIFY2(bytes.contains("|OBJ1|"), bytes.constData());

        PositionDatabase database(folder.path().toStdString());
        RecordingHostMap map;
        // The selection is a station name padded with blanks, a tab, then relays that each end in
        // a comma. A colon after a relay marks an IGate. DIGI1 and OBJ2 therefore count as two
        // digipeaters and GATE9: as one IGate, while OBJ2 is also reported as not found because
        // its object was killed.
        const PlotCaptions captions
            = plotSelectedStation("TEST1       \tDIGI1,GATE9:,OBJ2,", map, database);
        QCOMPARE(captions.status, std::string("Position(s) Not found: OBJ2 "));
        // Relays are counted whether found or not.
        QCOMPARE(captions.digied, std::string("Used 2 Digi(s)"));
        QCOMPARE(captions.igated, std::string("Used 1 IGate(s)"));
        // Map points in minutes of arc: 51 deg 31 N is 3091, 0 deg 11 W is -11.
        QVERIFY(drawn(map, "DrawText TEST1 (-11,3091) 65280"));
        QVERIFY(drawn(map, "DrawText DIGI1 (-5,3095) 255"));
        // The position is stored under GATE9, yet the label keeps the colon from the selection. 51
        // deg 40 N is 3100 and 15 minutes east is positive.
        QVERIFY(drawn(map, "DrawText GATE9: (15,3100) 65535"));
        QVERIFY(drawn(map, "DrawLine (-11,3091)-(-5,3095)"));
    }

    // Said once on stderr and kept on the map window's status bar.
    void aForeignPositionFileIsSaidOnTheStatusBar()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile theirs(QDir(folder.path()).filePath(QStringLiteral("STNPOS.OUT")));
        // The foreign file must be complete on disk before the host is built, hence the close
        // before the options are even filled in.
        QVERIFY(theirs.open(QIODevice::WriteOnly));
        theirs.write("0|TEST1|x|x|5000.00N|00100.00E|x|x|x|x\r\n");
        theirs.close();
        StandinOptions options;
        options.captureFile = kCapture;
        options.exitAtEnd = true;
        options.dataFolder = folder.path().toStdString();
        StandinHost host(options);
        ClosingSink sink;
        host.connectEvents(&sink);
        host.BeaconNotify(true);
        QTRY_COMPARE_WITH_TIMEOUT(sink.closing, 1, kWorkWaitMs);
        // The writer must refuse to replace a file it does not recognise, even though it has five
        // positions of its own to save.
        QVERIFY(host.positionWriter()->leftAlone());
        QTRY_VERIFY2_WITH_TIMEOUT(
            host.mapWindow().feedStates().contains("was not written by rwatch"),
            qPrintable(host.mapWindow().feedStates()), kWorkWaitMs);
        // The capture's summary stays beside it.
        QVERIFY2(
            host.mapWindow().feedStates().contains("ended: 9 packets, 1 line skipped: 1 comment"),
            qPrintable(host.mapWindow().feedStates()));
    }

    void positionsSurviveARestart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        StandinOptions options;
        options.captureFile = kCapture;
        options.exitAtEnd = true;
        options.dataFolder = folder.path().toStdString();
        {
            // The first host must be destroyed before the second is built, since closing is what
            // completes the file the second one starts from.
            StandinHost host(options);
            ClosingSink sink;
            host.connectEvents(&sink);
            host.BeaconNotify(true);
            QTRY_COMPARE_WITH_TIMEOUT(sink.closing, 1, kWorkWaitMs);
        }
        // Started again without a feed, it knows them all.
        options.captureFile.clear();
        StandinHost again(options);
        // No event loop runs between construction and this check, so the saved positions must
        // already be loaded when the constructor returns.
        QCOMPARE(again.heardPositions().size(), std::size_t { 5 });
        QCOMPARE(again.heardPositions().find("TEST1")->longitudeText, std::string("00011.00W"));
    }
};

QTEST_MAIN(HeardPositionsPlotTest)
#include "HeardPositionsPlotTest.moc"
