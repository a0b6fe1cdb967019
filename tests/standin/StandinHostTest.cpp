/*
 * Runs a StandinHost and checks what reaches an add-on. Packets from capture files, standard input
 * or a scripted live feed come out as NotifyBeaconData events on an AddonSink, which passes them
 * through the real intake into a station table. Beacons flow after connectEvents and
 * BeaconNotify(true); with closing at the end switched on, the host raises UIView32IsClosing after
 * the last beacon, which many tests wait for. The sink is made before the host, so the host is
 * destroyed first and has no dead sink to call.
 */
#include "standin/StandinHost.h"

#include "feeds/CaptureFeed.h"

#include "host/HostErrors.h"
#include "map/StandinMap.h"
#include "standin/positions/HeardPositions.h"
#include "stations/BeaconIntake.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"
#include "tests/support/WaitLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace relaywatch;

// Readable values when a comparison of byte strings fails.
namespace QTest {
// QCOMPARE uses these specializations to print both values. They have to be declared before the
// first comparison of such types, and Qt frees the returned array.
template <> char* toString(const std::string& text)
{
    return QTest::toString(QByteArray::fromStdString(text));
}
// Joins the items into one line, as "TEST1 | TEST2", so an order that differs can be seen at once.
template <> char* toString(const std::vector<std::string>& texts)
{
    QByteArrayList items;
    for (const auto& text : texts)
        items.push_back(QByteArray::fromStdString(text));
    return QTest::toString(items.join(" | "));
}
} // namespace QTest

namespace {

// The macro has to be a string literal, as the path is joined to it at compile time. The capture
// holds 12 packets and 6 lines that are skipped.
const std::string kCapture = RELAYWATCH_TEST_DATA "/standin/capture.tnc2";

// A file that cannot be read gives an empty string, the same as an empty file; a test notices by
// the packets it then misses.
std::string readFileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The call signs of the sample capture's packets, in file order.
const std::vector<std::string> kCaptureCalls = { "TEST1", "TEST2", "TEST1", "TEST3", "TEST1",
    "TEST2", "N0CALL-9", "TEST8", "TEST6", "GATE9", "TEST1", "TEST6" };

// Keeps what the intake reports instead of showing it, so the tests can compare both lists whole,
// order included.
class RecordingReports : public StationReports {
public:
    void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header) override
    {
        // One entry per report with the parts set apart by bars, as in
        // "Added|TEST1|TEST1>APRS,RLY5,qAR,GATE9:".
        log.push_back(kind + "|" + callsign + "|" + header);
    }
    void setStatus(const std::string& text) override { statuses.push_back(text); }

    std::vector<std::string> log;
    std::vector<std::string> statuses;
};

// What one beacon event carried, copied during the event so that the checks afterwards do not need
// the station object.
struct Seen {
    std::string callsign;
    std::string header;
    // -1 for a call sign on the admit list, 0 for any other.
    std::int32_t admit;
    // Milliseconds since the sink was made; paceSpreadsBeacons measures with it.
    qint64 atMs;
};

// The add-on's side: every beacon goes through the real intake into a real table.
class AddonSink : public HostApplicationEvents {
public:
    AddonSink() { clock.start(); }

    void NotifyBeaconData(HostStation& cStn) override
    {
        // The flag is set while call() runs, so an event seen then was raised from inside a host
        // call and not later from the event loop.
        if (insideHostCall)
            reentered = true;
        // Recorded before afterBeacon runs, so a hook that tests seen.size() == 3 acts inside the
        // third beacon itself.
        seen.push_back({ cStn.Callsign(), cStn.Header(), cStn.Admit(), clock.elapsed() });
        takeBeacon(table, cStn.Admit(), cStn.Callsign(), cStn.Header(), reports);
        if (afterBeacon)
            afterBeacon();
    }
    void UIView32IsClosing() override
    {
        if (insideHostCall)
            reentered = true;
        ++closing;
        // Keeps the number of beacons at the moment of closing. Compared with the total, it shows
        // whether the event came after the last beacon or too early.
        deliveredAtClosing = seen.size();
    }

    // Runs a host call, noting any event raised from inside it.
    void call(const std::function<void()>& hostCall)
    {
        // Works for calls made on the same thread as the events; the flag spans exactly the time
        // the host call is running.
        insideHostCall = true;
        hostCall();
        insideHostCall = false;
    }

    std::vector<std::string> calls() const
    {
        std::vector<std::string> result;
        for (const auto& s : seen)
            result.push_back(s.callsign);
        return result;
    }

    StationTable table;
    RecordingReports reports;
    std::vector<Seen> seen;
    // Runs at the end of each beacon event if set. Tests use it to call the host back from inside
    // an event, for instance to switch notification off or to disconnect.
    std::function<void()> afterBeacon;
    int closing = 0;
    std::size_t deliveredAtClosing = 0;
    bool insideHostCall = false;
    bool reentered = false;
    QElapsedTimer clock;
};

// A live feed driven by the test: it hears what the test says, when the test says it.
class ScriptedFeed final : public Feed {
public:
    using Feed::Feed;
    QString name() const override { return QStringLiteral("scripted"); }
    QString stateText() const override { return QStringLiteral("live"); }
    void start() override { started = true; }
    // Passes the packet to the host as a real feed would. The host has taken or counted it by the
    // time this returns, so tests check the waiting and dropped numbers right after it.
    void hear(
        const std::string& tnc2, HeardPacket::Path path = HeardPacket::Path::Internet, int port = 1)
    {
        listener().packetHeard(*this, { tnc2, path, port });
    }
    // Set when the host starts the feed. That may happen after addFeed has returned, so a test
    // that depends on it waits for it.
    bool started = false;
};

// The braces at the callers fill the options in order: capture file ("-" for standard input),
// packets a second (0 for no pacing), whether to close at the end, and the admitted call signs.
std::unique_ptr<StandinHost> makeHost(const StandinOptions& options)
{
    return std::make_unique<StandinHost>(options);
}

// The host owns the feed; the test drives it through the reference.
ScriptedFeed& addScriptedFeed(StandinHost& host)
{
    auto owned = std::make_unique<ScriptedFeed>(host);
    // Taken before the pointer is moved. Moving it does not move the feed, so the reference stays
    // good for as long as the host keeps the feed.
    ScriptedFeed& feed = *owned;
    host.addFeed(std::move(owned));
    return feed;
}

// A capture of count packets from distinct stations, "S0" first.
std::string numberedCapture(std::size_t count)
{
    // Distinct call signs let a test see a lost, doubled or misplaced packet by its number, and
    // give one position for each station.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += "S" + std::to_string(i) + ">APRS,RLY1*,qAR,GATE9:!5130.00N/00010.00W-\n";
    return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed first, whether or not the write was complete, and a failure to flush on
    // closing counts as a failed write too.
    return std::fclose(file) == 0 && written;
}

// Makes fd the standard input until destroyed.
class StdinFrom {
public:
    // Takes over fd: after the copy it is closed, and the caller must not use or close it again.
    // The old standard input is kept in m_saved.
    explicit StdinFrom(int fd)
        : m_saved(::dup(STDIN_FILENO))
    {
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    // Puts the old standard input back for the tests that follow. A host reading from it has to be
    // gone by then, so it is declared after this object.
    ~StdinFrom()
    {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    const int m_saved;
};

} // namespace

// Each test builds its own host and sink and shares no state with the others, apart from the
// process's standard input, which the tests that replace it put back.
class StandinHostTest : public QObject {
    Q_OBJECT
private slots:
    void replaysCaptureIntoTheTable();
    void beaconsWaitWhileNotifyIsOff();
    void admitListIsExact();
    void readsStandardInputWithoutBlocking();
    void paceSpreadsBeacons();
    void aCapturesProgressShowsWhileItRunsAndItsSummaryAtTheEnd();
    void fastReplayYieldsToTheEventLoop();
    void emptyCaptureClosesOnce();
    void disconnectedHostRaisesNothing();
    void openFailureThrows();
    void factoryGivesAWorkingHost();
    void ownsSeveralFeeds();
    void liveBeaconsAreHeldInOrderAndBounded();
    void heldCaptureLosesNothingBesideALiveFeed();
    void liveFeedsGetTheHeaderOfTheirPath();
    void traceHoldsEveryHostCallAndEvent();
    void unwritableTraceThrows();
    void heldCaptureFileWaitsBoundedAndResumesInOrder();
    void closingMidCaptureStopsTheReader();
    void standardInputFromAFile();
    void readErrorEndsTheCaptureAfterItsPackets();
};

void StandinHostTest::replaysCaptureIntoTheTable()
{
    auto sink = std::make_unique<AddonSink>();
    // TEST8 is on the admit list and gets into the table, while TEST3, which also came by TCPIP,
    // is refused.
    auto host = makeHost({ kCapture, 0, true, { "TEST8" } });
    // Connecting and switching on go through call(), so the check of reentered below proves that
    // events come later, from the event loop.
    sink->call([&] {
        host->connectEvents(sink.get());
        host->BeaconNotify(true);
    });
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);

    QVERIFY(!sink->reentered);
    QCOMPARE(sink->deliveredAtClosing, kCaptureCalls.size());
    QCOMPARE(sink->calls(), kCaptureCalls);
    // A header heard from the internet ends in a colon, one heard on the air in the port, as the
    // next two show.
    QCOMPARE(sink->seen[0].header, std::string("TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:"));
    // Lines without a q construct, TCPIP or TCPXX were heard on the air.
    QCOMPARE(sink->seen[4].header, std::string("TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=1"));
    QCOMPARE(sink->seen[11].header, std::string("TEST6>APRS,RLY1*,WIDE1-1 Port=1"));

    const StationTable& table = sink->table;
    // The capture has seven different call signs; TEST3 and GATE9 are excluded, which leaves five.
    QCOMPARE(table.usedCount(), 5);
    // Slots fill in the order the stations were first added. Each relay text grows with later
    // beacons: TEST1 sends four, and the relays new in each are appended, with a comma after each
    // one.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "TEST1", "RLY1,GATE9:,RLY2,RLY3,RLY4," },
        { "TEST2", "RLY5,GATE9:,RLY2," },
        { "N0CALL-9", "GATE7:," },
        { "TEST8", "GATE5:," },
        { "TEST6", "RLY1," },
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const StationEntry& slot = table.slot(static_cast<std::int16_t>(i));
        QCOMPARE(slot.inUse, kSlotUsed);
        QCOMPARE(slot.callsign, expected[i].first);
        QCOMPARE(slot.relays, expected[i].second);
    }

    // A station is reported when it is first added, not at each beacon, so the four of TEST1 give
    // one line. In the added lines the path has lost its asterisks; in the excluded ones they are
    // kept.
    const std::vector<std::string> log = {
        "Added|TEST1|TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:",
        "Added|TEST2|TEST2>APRS,RLY5,qAR,GATE9:",
        "Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:",
        "Added|N0CALL-9|N0CALL-9>APRS,TCPIP,qAS,GATE7:",
        "Added|TEST8|TEST8>APRS,TCPIP,qAC,GATE5:",
        "Added|TEST6|TEST6>APRS",
        "Excluded|GATE9|GATE9>APRS,TCPIP*:",
    };
    QCOMPARE(sink->reports.log, log);
    const std::vector<std::string> statuses = {
        "Added TEST1       TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:",
        "Added TEST2       TEST2>APRS,RLY5,qAR,GATE9:",
        "Excluded TEST3       TEST3>APRS,TCPIP*,qAC,GATE5:",
        "Added N0CALL-9       N0CALL-9>APRS,TCPIP,qAS,GATE7:",
        "Added TEST8       TEST8>APRS,TCPIP,qAC,GATE5:",
        "Added TEST6       TEST6>APRS",
        "Excluded GATE9       GATE9>APRS,TCPIP*:",
    };
    QCOMPARE(sink->reports.statuses, statuses);

    const CaptureCounts& counts = host->captureCounts();
    QCOMPARE(counts.packets, std::uint64_t { 12 });
    QCOMPARE(counts.comments, std::uint64_t { 2 });
    QCOMPARE(counts.empty, std::uint64_t { 1 });
    QCOMPARE(counts.noColon, std::uint64_t { 1 });
    QCOMPARE(counts.noSourceMark, std::uint64_t { 1 });
    QCOMPARE(counts.emptySource, std::uint64_t { 1 });
    // The sum of the five reasons above: 2 + 1 + 1 + 1 + 1.
    QCOMPARE(counts.skipped(), std::uint64_t { 6 });
    // As many as were read: excluding a station is the add-on's decision, and the host delivers
    // its beacons all the same.
    QCOMPARE(host->deliveredBeacons(), std::uint64_t { 12 });
    QVERIFY(host->captureFinished());

    // Closing is raised once only.
    QTest::qWait(100);
    QCOMPARE(sink->closing, 1);
}

void StandinHostTest::beaconsWaitWhileNotifyIsOff()
{
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ kCapture, 0, true, {} });
    // Connecting alone starts the reading, but delivery also needs BeaconNotify(true).
    sink->call([&] { host->connectEvents(sink.get()); });
    // The whole capture is read, yet nothing reaches the add-on before BeaconNotify(true).
    QTRY_COMPARE_WITH_TIMEOUT(host->captureCounts().packets, std::uint64_t { 12 }, kWorkWaitMs);
    QTest::qWait(50);
    QVERIFY(sink->seen.empty());
    QCOMPARE(sink->closing, 0);

    // The add-on switches notification off from inside its third beacon.
    sink->afterBeacon = [&] {
        if (sink->seen.size() == 3)
            host->BeaconNotify(false);
    };
    sink->call([&] { host->BeaconNotify(true); });
    // Still empty right after the call: switching on arranges the delivery and does not carry it
    // out before returning.
    QVERIFY(sink->seen.empty());
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), std::size_t { 3 }, kWorkWaitMs);
    // A batch already under way must stop at the third beacon; the wait gives any further one time
    // to show.
    QTest::qWait(100);
    QCOMPARE(sink->seen.size(), std::size_t { 3 });
    QCOMPARE(sink->closing, 0);
    // The file has been read to its end, but a capture counts as finished when its beacons are
    // delivered, and nine are still held.
    QVERIFY(!host->captureFinished());

    sink->call([&] { host->BeaconNotify(true); });
    // Switching on again is no different from the first time: nothing arrives before the call
    // returns.
    QCOMPARE(sink->seen.size(), std::size_t { 3 });
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->calls(), kCaptureCalls);
    QCOMPARE(sink->deliveredAtClosing, kCaptureCalls.size());
    QVERIFY(!sink->reentered);
}

void StandinHostTest::admitListIsExact()
{
    auto sink = std::make_unique<AddonSink>();
    // Three entries must match nothing: "test6" differs from TEST6 in case, "TEST8 " has a space
    // at its end, and "GATE" is no more than the beginning of GATE9.
    auto host = makeHost({ kCapture, 0, true, { "TEST1", "N0CALL-9", "test6", "TEST8 ", "GATE" } });
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    // The list changes the Admit value and nothing else; beacons of stations not on it are
    // delivered as well.
    QCOMPARE(sink->seen.size(), kCaptureCalls.size());
    for (const auto& beacon : sink->seen) {
        const bool admitted = beacon.callsign == "TEST1" || beacon.callsign == "N0CALL-9";
        QCOMPARE(beacon.admit, admitted ? -1 : 0);
    }
}

void StandinHostTest::readsStandardInputWithoutBlocking()
{
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // Keeps the real standard input, which later tests need back after the pipe has taken its
    // place.
    const int savedStdin = ::dup(STDIN_FILENO);
    QVERIFY(savedStdin >= 0);
    QCOMPARE(::dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(pipeEnds[0]);
    // The texts are far smaller than a pipe's buffer, so a write neither blocks nor is cut short;
    // a failure comes back as false.
    const auto writeAll = [&](const std::string& bytes) {
        return ::write(pipeEnds[1], bytes.data(), bytes.size())
            == static_cast<ssize_t>(bytes.size());
    };

    {
        // The inner block ends the host before standard input is put back below, so it does not
        // lose its input while still reading.
        auto sink = std::make_unique<AddonSink>();
        auto host = makeHost({ "-", 0, true, {} });
        host->connectEvents(sink.get());
        host->BeaconNotify(true);

        // A CR LF torn apart between two writes still ends one line.
        QVERIFY(writeAll("# banner\r\nTEST1>APRS,RLY1*:a\r"));
        // The text for TEST3 breaks off within its path. It must be kept as an unfinished line, so
        // two beacons are expected for now.
        QVERIFY(writeAll("\nTEST2>APRS,qAR,GATE9:b\r\nTEST3>APRS,"));
        QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), std::size_t { 2 }, kWorkWaitMs);
        // No more input for a while: the event loop keeps running meanwhile.
        bool timerFired = false;
        QTimer::singleShot(20, [&] { timerFired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(timerFired, kWorkWaitMs);
        QCOMPARE(sink->seen.size(), std::size_t { 2 });
        QCOMPARE(sink->closing, 0);

        // Completes the line begun in the write before. TEST4 has no line end at all: closing the
        // pipe ends it, and it still counts as a packet.
        QVERIFY(writeAll("RLY2*:c\nTEST4>APRS:no line end"));
        ::close(pipeEnds[1]);
        QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
        QCOMPARE(sink->calls(), (std::vector<std::string> { "TEST1", "TEST2", "TEST3", "TEST4" }));
        // The two pieces of the line were joined without a gap or a loss.
        QCOMPARE(sink->seen[2].header, std::string("TEST3>APRS,RLY2* Port=1"));
        QCOMPARE(sink->seen[1].header, std::string("TEST2>APRS,qAR,GATE9:"));
        QCOMPARE(host->captureCounts().comments, std::uint64_t { 1 });
    }

    QCOMPARE(::dup2(savedStdin, STDIN_FILENO), STDIN_FILENO);
    ::close(savedStdin);
}

void StandinHostTest::paceSpreadsBeacons()
{
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ kCapture, 20, true, {} });
    host->connectEvents(sink.get());
    // The pace starts once beacons may flow, not sooner. Timed from the first beacon instead, a
    // first beacon the host passed on late (a loaded machine) would shorten the span, as the
    // packets due meanwhile follow at once.
    const qint64 flowing = sink->clock.elapsed();
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->calls(), kCaptureCalls);
    // 12 packets at 20 a second: the last 550 ms after the start at least (slower is allowed),
    // less 50 ms for the timers' grain.
    QVERIFY2(sink->seen.back().atMs - flowing >= 500,
        qPrintable(QString::number(sink->seen.back().atMs - flowing)));
}

void StandinHostTest::aCapturesProgressShowsWhileItRunsAndItsSummaryAtTheEnd()
{
    auto sink = std::make_unique<AddonSink>();
    // At 5 a second the packets are 200 ms apart, so the twelve take about 2.2 seconds: time
    // enough for the window to show two different states.
    auto host = makeHost({ kCapture, 5, true, {} });
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    // 12 packets at 5 a second: the window shows how far it got, more than once.
    QTRY_VERIFY_WITH_TIMEOUT(
        host->mapWindow().feedStates().contains(QStringLiteral(": reading: ")), 5000);
    const QString early = host->mapWindow().feedStates();
    QVERIFY2(early.contains(QStringLiteral(" delivered")), qPrintable(early));
    QTRY_VERIFY_WITH_TIMEOUT(host->mapWindow().feedStates().contains(QStringLiteral(": reading: "))
            && host->mapWindow().feedStates() != early,
        5000);
    // The capture is still running, so both texts were taken during the replay and not at its end.
    QVERIFY(sink->closing == 0);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    const QString end = host->mapWindow().feedStates();
    // The summary replaces the progress text rather than standing beside it.
    QVERIFY2(!end.contains(QStringLiteral("reading:")), qPrintable(end));
    QVERIFY2(end.contains(QStringLiteral(" ended: 12 packets, 6 lines skipped")), qPrintable(end));
}

void StandinHostTest::fastReplayYieldsToTheEventLoop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("many.tnc2").toStdString();
    // Several full batches, so a replay that never yields shows.
    const std::size_t total = 5 * StandinHost::kBatchSize;
    {
        std::string bytes;
        for (std::size_t i = 0; i < total; ++i)
            bytes += "TEST" + std::to_string(i) + ">APRS,RLY1*,WIDE2-1,qAR,GATE9:!x\r\n";
        FILE* file = std::fopen(path.c_str(), "wb");
        QVERIFY(file);
        QCOMPARE(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }

    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ path, 0, true, {} });
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    int ticksDuringReplay = 0;
    QTimer ticker;
    // A timer with interval 0 fires whenever the event loop gets a turn, so its ticks count how
    // often the replay let go.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks before the first beacon and after the last say nothing about the replay and are
        // left out.
        if (!sink->seen.empty() && sink->seen.size() < total)
            ++ticksDuringReplay;
    });
    ticker.start();
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->seen.size(), total);
    QCOMPARE(sink->seen.back().callsign, "TEST" + std::to_string(total - 1));
    // Five full batches have four gaps between them; asking for three ticks leaves room for one
    // that the timer misses.
    QVERIFY2(ticksDuringReplay >= 3, qPrintable(QString::number(ticksDuringReplay)));
}

void StandinHostTest::emptyCaptureClosesOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("empty.tnc2").toStdString();
    // Opening for writing creates the file, and closing it at once leaves it with no bytes.
    std::fclose(std::fopen(path.c_str(), "wb"));

    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ path, 0, true, {} });
    // BeaconNotify is not called here. With no beacon to hold back, the end of the capture is
    // reported even while notification is off.
    sink->call([&] { host->connectEvents(sink.get()); });
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QVERIFY(sink->seen.empty());
    QVERIFY(!sink->reentered);
    // A second closing event would come from a later turn of the event loop, so the loop runs on
    // for a while before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(sink->closing, 1);
}

void StandinHostTest::disconnectedHostRaisesNothing()
{
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ kCapture, 0, true, {} });
    sink->afterBeacon = [&] {
        // Disconnects from inside the second beacon, in the middle of a batch: the rest of that
        // batch must not be delivered to the former sink.
        if (sink->seen.size() == 2)
            host->connectEvents(nullptr);
    };
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), std::size_t { 2 }, kWorkWaitMs);
    QTest::qWait(150);
    QCOMPARE(sink->seen.size(), std::size_t { 2 });
    // The closing event is held back too, although the host was told to close at the end.
    QCOMPARE(sink->closing, 0);
}

void StandinHostTest::openFailureThrows()
{
    const std::string missing = RELAYWATCH_TEST_DATA "/standin/no-such-capture.tnc2";
    // Written out because the message is checked as well: it has to name the file and give the
    // system's reason.
    try {
        makeHost({ missing, 0, false, {} });
        QFAIL("no exception");
    } catch (const HostCallFailed& failure) {
        const std::string message = failure.what();
        QVERIFY2(message.find(missing) != std::string::npos, failure.what());
        QVERIFY2(message.find("No such file") != std::string::npos, failure.what());
    }
    // A folder must be refused like a missing file. On Linux, opening one for reading succeeds, so
    // a successful open alone is not proof of a usable capture.
    QVERIFY_THROWS_EXCEPTION(
        HostCallFailed, makeHost({ RELAYWATCH_TEST_DATA "/standin", 0, false, {} }));
}

void StandinHostTest::factoryGivesAWorkingHost()
{
    auto sink = std::make_unique<AddonSink>();
    // Held as the interface, so the rest of the test uses the host as an add-on does.
    std::unique_ptr<HostApplication> host = createStandinHost({ kCapture, 0, true, {} });
    QVERIFY(dynamic_cast<StandinHost*>(host.get()));
    HostMap& map = host->Map();
    // Repeated calls must give the same map, as an add-on may keep the reference.
    QCOMPARE(&map, &host->Map());
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->calls(), kCaptureCalls);
}

void StandinHostTest::ownsSeveralFeeds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string second = dir.filePath("second.tnc2").toStdString();
    {
        FILE* file = std::fopen(second.c_str(), "wb");
        QVERIFY(file);
        std::fputs("OTHER1>APRS,RLY9*,qAR,GATE9:x\nOTHER2>APRS,RLY9*,qAR,GATE9:y\n", file);
        std::fclose(file);
    }
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ kCapture, 0, true, {} });
    // Added to the feed that the options already set up, and before connecting, so the host has
    // both from the beginning.
    host->addFeed(std::make_unique<CaptureFeed>(*host, second, 0));
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    // Closing waits for the last feed; each feed's packets keep their order.
    QCOMPARE(sink->deliveredAtClosing, kCaptureCalls.size() + 2);
    // How the two feeds interleave is not fixed, so the beacons are sorted by feed and each list
    // is compared by itself.
    std::vector<std::string> fromFirst;
    std::vector<std::string> fromSecond;
    for (const auto& call : sink->calls())
        (call.rfind("OTHER", 0) == 0 ? fromSecond : fromFirst).push_back(call);
    QCOMPARE(fromFirst, kCaptureCalls);
    QCOMPARE(fromSecond, (std::vector<std::string> { "OTHER1", "OTHER2" }));
    QVERIFY(host->captureFinished());
}

void StandinHostTest::liveBeaconsAreHeldInOrderAndBounded()
{
    auto sink = std::make_unique<AddonSink>();
    // Empty options name no capture, so the scripted feed is the one source of beacons.
    auto host = makeHost({});
    ScriptedFeed& feed = addScriptedFeed(*host);
    host->connectEvents(sink.get());
    QTRY_VERIFY_WITH_TIMEOUT(feed.started, kWorkWaitMs);

    // Notify is off (as during a save): beacons wait, the oldest go beyond the limit.
    const std::size_t extra = 7;
    const std::size_t total = StandinHost::kHeldLimit + extra;
    for (std::size_t i = 0; i < total; ++i)
        feed.hear("S" + std::to_string(i) + ">APRS,RLY1*,qAR,GATE9:x");
    // The first seven, S0 to S6, were pushed out by the newer ones, and each of them is counted.
    QCOMPARE(host->waitingBeacons(), StandinHost::kHeldLimit);
    QCOMPARE(host->droppedBeacons(), std::uint64_t { extra });
    QTest::qWait(20);
    QVERIFY(sink->seen.empty());

    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), StandinHost::kHeldLimit, kWorkWaitMs);
    // What remains begins with S7 and has no gaps, which is why the expected number is i + extra.
    for (std::size_t i = 0; i < sink->seen.size(); ++i)
        QCOMPARE(sink->seen[i].callsign, "S" + std::to_string(i + extra));
    QCOMPARE(host->waitingBeacons(), std::size_t { 0 });

    // Below the limit nothing is lost: a short hold delivers every beacon afterwards.
    host->BeaconNotify(false);
    feed.hear("LATE1>APRS:x");
    feed.hear("LATE2>APRS:x");
    QTest::qWait(20);
    QCOMPARE(sink->seen.size(), StandinHost::kHeldLimit);
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), StandinHost::kHeldLimit + 2, kWorkWaitMs);
    QCOMPARE(sink->seen.back().callsign, std::string("LATE2"));
    // Still the seven from before: the short hold dropped nothing.
    QCOMPARE(host->droppedBeacons(), std::uint64_t { extra });
}

void StandinHostTest::heldCaptureLosesNothingBesideALiveFeed()
{
    auto sink = std::make_unique<AddonSink>();
    // The host is not told to close at the end, so the test waits for the number of beacons
    // instead.
    auto host = makeHost({ kCapture, 0, false, {} });
    ScriptedFeed& feed = addScriptedFeed(*host);
    host->connectEvents(sink.get());
    QTRY_COMPARE_WITH_TIMEOUT(host->captureCounts().packets, std::uint64_t { 12 }, kWorkWaitMs);
    // The live feed overflows the hold while the capture waits.
    for (std::size_t i = 0; i < StandinHost::kHeldLimit + 3; ++i)
        feed.hear("L" + std::to_string(i) + ">APRS,qAR,GATE9:x");
    // Exactly the three live beacons over the limit. The 12 packets of the capture do not take up
    // the live feeds' room and are not dropped for them.
    QCOMPARE(host->droppedBeacons(), std::uint64_t { 3 });
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(
        sink->seen.size(), StandinHost::kHeldLimit + kCaptureCalls.size(), kWorkWaitMs);
    std::vector<std::string> fromCapture;
    for (const auto& call : sink->calls()) {
        // The live call signs here begin with L and none in the capture does, so the first letter
        // tells the two apart.
        if (call.front() != 'L')
            fromCapture.push_back(call);
    }
    QCOMPARE(fromCapture, kCaptureCalls);
}

void StandinHostTest::liveFeedsGetTheHeaderOfTheirPath()
{
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({});
    ScriptedFeed& feed = addScriptedFeed(*host);
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    feed.hear("TEST1>APRS,RLY1,RLY3*,TRACE7-7:!x", HeardPacket::Path::Radio, 2);
    // Uses the default path, the internet: the header ends in the colon and names no port.
    feed.hear("TEST2>APRS,RLY1*,qAR,GATE9:!x");
    // No AX.25 or APRS-IS call holds a space: skipped and counted, for every feed.
    feed.hear("N0CALL >APRS,RLY1*:x", HeardPacket::Path::Radio, 1);
    feed.hear("N0 CALL>APRS,RLY1*:x");
    feed.hear("no packet at all");
    // Sent after the ones that are skipped, so once it has arrived they have all been dealt with.
    feed.hear("TEST3>APRS:x", HeardPacket::Path::Radio, 1);
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), std::size_t { 3 }, kWorkWaitMs);
    QCOMPARE(sink->seen[0].header, std::string("TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2"));
    QCOMPARE(sink->seen[1].header, std::string("TEST2>APRS,RLY1*,qAR,GATE9:"));
    QCOMPARE(sink->seen[2].header, std::string("TEST3>APRS Port=1"));
    QCOMPARE(sink->seen[2].callsign, std::string("TEST3"));
    // Counted for each feed and each reason. "no packet at all" has spaces as well, but counts as
    // a line without a colon.
    QCOMPARE(host->skippedPackets(feed, Tnc2LineKind::SpaceInSource), std::uint64_t { 2 });
    QCOMPARE(host->skippedPackets(feed, Tnc2LineKind::NoColon), std::uint64_t { 1 });
    QCOMPARE(sink->table.usedCount(), 3);
}

void StandinHostTest::traceHoldsEveryHostCallAndEvent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tracePath = dir.filePath("trace.txt");
    {
        StandinOptions options;
        options.captureFile = RELAYWATCH_TEST_DATA "/app/e2e-monitor.tnc2";
        options.exitAtEnd = true;
        options.admit = { "RF2" };
        options.traceFile = tracePath.toStdString();
        // The inner block destroys the host, and with it the trace, before the file is read.
        auto sink = std::make_unique<AddonSink>();
        auto host = makeHost(options);
        HostMap& map = host->Map();
        host->connectEvents(sink.get());
        host->BeaconNotify(true);
        QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
        host->ShowMap();
        map.ClearDrawing(5);
        map.DrawText("RF1", 1.5f, 2.f, 65280, "", 0, false, false, false, false);
        map.DrawLine(1.5f, 2.f, 3.f, 4.f, 65280, 0);
        // Called after the closing event: the trace goes on recording for as long as the host
        // exists.
        host->BeaconNotify(false);
    }
    QFile file(tracePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArrayList calls;
    // Matches 24 characters of time in UTC with milliseconds and the space after them, 25 in all;
    // what follows from there is the call itself.
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z $"));
    for (const QByteArray& line : lines) {
        // The line break at the end of the file leaves one empty piece after the split.
        if (line.isEmpty())
            continue;
        QVERIFY2(stamp.match(QString::fromLatin1(line.left(25))).hasMatch(), line.constData());
        calls.push_back(line.mid(25));
    }
    // Calls by the add-on and events to it stand in one list in the order they happened.
    // Connecting the events leaves no line.
    QCOMPARE(calls,
        (QByteArrayList {
            "Map",
            "BeaconNotify true",
            "NotifyBeaconData Callsign=\"RF1\" Header=\"RF1>APRS,DIGI1*,WIDE2-1 Port=1\" Admit=0",
            "NotifyBeaconData Callsign=\"RF2\" Header=\"RF2>APRS,DIGI1,DIGI2* Port=1\" Admit=-1",
            "NotifyBeaconData Callsign=\"RF1\" Header=\"RF1>APRS,DIGI3* Port=1\" Admit=0",
            "NotifyBeaconData Callsign=\"IS1\" Header=\"IS1>APRS,TCPIP*,qAC,GATE5:\" Admit=0",
            "NotifyBeaconData Callsign=\"IS2\" Header=\"IS2>APRS,DIGI1*,qAR,GATE9:\" Admit=0",
            "UIView32IsClosing",
            "ShowMap",
            "ClearDrawing 5",
            "DrawText \"RF1\" 1.5 2 65280 \"\" 0 false false false false",
            "DrawLine 1.5 2 3 4 65280 0",
            "BeaconNotify false",
        }));
}

void StandinHostTest::unwritableTraceThrows()
{
    StandinOptions options;
    // The folder does not exist, so the file cannot be created. That must stop the host from being
    // made, rather than let it run without its trace.
    options.traceFile = RELAYWATCH_TEST_DATA "/no-such-folder/trace.txt";
    try {
        makeHost(options);
        QFAIL("no exception");
    } catch (const HostCallFailed& failure) {
        // The message has to say that it was the trace that failed, as a host may open other files
        // too.
        QVERIFY2(
            std::string(failure.what()).find("host trace") != std::string::npos, failure.what());
    }
}

void StandinHostTest::heldCaptureFileWaitsBoundedAndResumesInOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("long.tnc2").toStdString();
    // Many times what may wait, so an unbounded reader would show; the 5 on top make the last
    // hand-over a partial one.
    const std::size_t total = 6 * CaptureFeed::kQueueLimit + 5;
    QVERIFY(writeFile(path, numberedCapture(total)));

    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ path, 0, true, {} });
    host->connectEvents(sink.get());
    // Notify is off: the reader fills what may wait and stops there.
    QTRY_VERIFY_WITH_TIMEOUT(
        host->captureCounts().packets >= CaptureFeed::kQueueLimit, kWorkWaitMs);
    // Gives a reader that does not stop the time to run on past its limit.
    QTest::qWait(100);
    const std::uint64_t read = host->captureCounts().packets;
    // Reading has to stop well before the end of the file, so a long capture held back does not
    // fill the memory.
    QVERIFY2(read < total, qPrintable(QString::number(read)));
    QVERIFY(sink->seen.empty());

    // Switched off again mid-way, then on: every packet once, in file order.
    sink->afterBeacon = [&] {
        // Three past a full queue, so the stop falls inside the packets handed over after the
        // first lot.
        if (sink->seen.size() == CaptureFeed::kQueueLimit + 3)
            host->BeaconNotify(false);
    };
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->seen.size(), CaptureFeed::kQueueLimit + 3, kWorkWaitMs);
    QTest::qWait(50);
    QCOMPARE(sink->seen.size(), CaptureFeed::kQueueLimit + 3);
    sink->afterBeacon = nullptr;
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->seen.size(), total);
    // The end comes after the last packet, not when the reader reached the end of the file.
    QCOMPARE(sink->deliveredAtClosing, total);
    for (std::size_t i = 0; i < total; ++i) {
        // Compared by hand so that a failure names the position of the first wrong beacon.
        if (sink->seen[i].callsign != "S" + std::to_string(i))
            QFAIL(
                qPrintable(QString("beacon %1 is %2").arg(i).arg(sink->seen[i].callsign.c_str())));
    }
    QCOMPARE(host->captureCounts().packets, std::uint64_t { total });
    // Every position was decoded on the way, once per station.
    QCOMPARE(host->heardPositions().size(), total);
}

void StandinHostTest::closingMidCaptureStopsTheReader()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("long.tnc2").toStdString();
    QVERIFY(writeFile(path, numberedCapture(8 * CaptureFeed::kQueueLimit)));
    // Two ways to go: first with notification off and the reader stuck on a full queue, then
    // stopped from inside a beacon while packets are flowing.
    for (const bool delivering : { false, true }) {
        auto sink = std::make_unique<AddonSink>();
        auto host = makeHost({ path, 0, true, {} });
        host->connectEvents(sink.get());
        if (delivering) {
            // The window closes from inside a beacon, mid-capture.
            sink->afterBeacon = [&] {
                // Stops the feeds while the host is still delivering, so the host has to cope with
                // losing them in the middle of its own loop.
                if (sink->seen.size() == 100)
                    host->stopFeeds();
            };
            host->BeaconNotify(true);
            QTRY_VERIFY_WITH_TIMEOUT(sink->seen.size() >= 100, kWorkWaitMs);
        } else {
            // The worker waits with a full hand-over when the host goes.
            QTRY_VERIFY_WITH_TIMEOUT(
                host->captureCounts().packets >= CaptureFeed::kQueueLimit, kWorkWaitMs);
        }
        host.reset(); // joins the reader's thread
        QVERIFY(sink->seen.size() < 8 * CaptureFeed::kQueueLimit);
        // The capture was cut off and did not come to its end, so no closing event is due even
        // though closing at the end was asked for.
        QCOMPARE(sink->closing, 0);
    }
}

void StandinHostTest::standardInputFromAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("stdin.tnc2").toStdString();
    // A copy of the sample capture, so the same beacons and counts are expected as when the host
    // opens the file by name.
    QVERIFY(writeFile(path, readFileBytes(kCapture)));
    const int fd = ::open(path.c_str(), O_RDONLY);
    QVERIFY(fd >= 0);
    // Declared before the sink and the host, and so destroyed after them: the host is done with
    // standard input when it is put back.
    StdinFrom redirected(fd);
    auto sink = std::make_unique<AddonSink>();
    auto host = makeHost({ "-", 0, true, {} });
    host->connectEvents(sink.get());
    host->BeaconNotify(true);
    QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
    QCOMPARE(sink->calls(), kCaptureCalls);
    QCOMPARE(host->captureCounts().skipped(), std::uint64_t { 6 });
    // The summary speaks of standard input, as the host was given "-" and knows no file name.
    QCOMPARE(host->mapWindow().feedStates().contains(
                 QStringLiteral("standard input ended: 12 packets, 6 lines skipped")),
        true);
}

void StandinHostTest::readErrorEndsTheCaptureAfterItsPackets()
{
    // /proc/self/mem read across the end of a file's mapping: the bytes before, then EIO, as
    // from a failing disk in the middle of a capture.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Forty lines of 45 or 46 bytes make 1830, which leaves them well inside a page of 4096.
    std::string page = numberedCapture(40);
    QVERIFY(page.size() < pageSize);
    // Filled up with line breaks, which read as empty lines: they add to the skipped lines and not
    // to the packets.
    page.resize(pageSize, '\n');
    const std::string path = dir.filePath("page.tnc2").toStdString();
    QVERIFY(writeFile(path, page));
    const int backing = ::open(path.c_str(), O_RDONLY);
    QVERIFY(backing >= 0);
    // Maps two pages of a file that has one. The second has nothing behind it, so reading there
    // fails, while the first reads normally.
    void* mapped = ::mmap(nullptr, 2 * pageSize, PROT_READ, MAP_SHARED, backing, 0);
    ::close(backing);
    QVERIFY(mapped != MAP_FAILED);
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    if (fd < 0) {
        ::munmap(mapped, 2 * pageSize);
        QSKIP("/proc/self/mem cannot be read here");
    }
    const auto at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(mapped));
    // An offset in /proc/self/mem is an address in this process, so reading starts at the mapped
    // page. The duplicate made as standard input shares this position.
    QCOMPARE(::lseek(fd, at, SEEK_SET), at);
    {
        // Owns fd from here on. The block also ends the host before the pages it reads from are
        // unmapped.
        StdinFrom redirected(fd);
        auto sink = std::make_unique<AddonSink>();
        auto host = makeHost({ "-", 0, true, {} });
        host->connectEvents(sink.get());
        host->BeaconNotify(true);
        // The error ends the capture in the same way as the end of a file would: what was read is
        // delivered, then closing is raised.
        QTRY_COMPARE_WITH_TIMEOUT(sink->closing, 1, kWorkWaitMs);
        QCOMPARE(sink->seen.size(), std::size_t { 40 });
        QCOMPARE(sink->seen.back().callsign, std::string("S39"));
        QCOMPARE(host->captureCounts().packets, std::uint64_t { 40 });
    }
    ::munmap(mapped, 2 * pageSize);
}

// Makes the main function and the application object that the host's window and the event loop
// need.
QTEST_MAIN(StandinHostTest)
#include "StandinHostTest.moc"
