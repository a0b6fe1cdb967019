// A busy APRS-IS feed for a minute (ten seconds in the default run): a loopback server of the
// test's own sends 1,000 packets a second from 5,000 rotating stations to the window on a real
// stand-in host, while the test plots and rebuilds the list. The table fills at 3001 stations
// and later new ones are dropped. Afterwards the saved list equals a reference computed here
// from exactly what was sent. The lateness of a 100 ms timer on the window's thread and the
// growth of resident memory after the first 10 s are printed beside their targets (50 ms at
// p99, 5 MB) and checked against bounds that only what is plainly wrong exceeds.
//
// The window, the host and the feed run on the test's main thread, the GUI thread, as in rwatch;
// the server runs on a thread of its own so that it does not compete for that thread.
#include "tests/app/FormHarness.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/WaitLimits.h"

#include "positions/PositionDatabase.h"
#include "standin/StandinHost.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

constexpr int kPacketsPerSecond = 1000;
constexpr int kStationCount = 5000;
constexpr std::size_t kTableSlots = 3001;

int loadSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("RELAYWATCH_LOAD_SECONDS");
    return seconds > 0 ? seconds : 10;
}

bool longForm()
{
    return loadSeconds() >= 60;
}

// The lines the server sends, made before the clock starts: stations drawn at random from
// 5,000, paths of 0 to 3 digipeaters from 60 and aliases, an IGate from 40, some gated from
// the internet (with and without ",qAS"), a third with a position.
std::vector<std::string> makeLines(int count)
{
    QRandomGenerator random(20261223);
    std::vector<std::string> lines;
    lines.reserve(std::size_t(count));
    static const char* const kAliases[] = { "WIDE1-1", "WIDE2-1", "WIDE2*", "TRACE3-3", "RELAY" };
    for (int i = 0; i < count; ++i) {
        const int station = int(random.bounded(kStationCount));
        std::string line = "LD" + std::to_string(station) + ">APRS";
        const int kind = int(random.bounded(10));
        if (kind == 0) {
            // From the internet: excluded, unless a server passed it on (",qAS").
            line += random.bounded(2) ? ",TCPIP*,qAC," : ",TCPIP*,qAS,";
        } else {
            const int digis = int(random.bounded(4));
            for (int d = 0; d < digis; ++d) {
                const int pick = int(random.bounded(70));
                // "XDG1" ends in "DG1": the list's substring test takes that as DG1 present.
                line += pick < 60 ? (pick % 20 == 1 ? ",XDG" : ",DG") + std::to_string(pick)
                                  : std::string(",") + kAliases[pick % 5];
                if (d == digis - 1 && random.bounded(2))
                    line += '*';
            }
            line += ",qAR,";
        }
        line += "IG" + std::to_string(random.bounded(40)) + ":";
        line += random.bounded(3) == 0 ? "!5130.00N/00012.00W-load" : ">load";
        line += std::to_string(i) + "\r\n";
        lines.push_back(std::move(line));
    }
    return lines;
}

// The list rwatch should save after the window heard headers, by the table's rules written
// out plainly: the first 3001 stations in order of first arrival; each admitted header with
// "*" removed; every element after the first that is not an alias or q-construct appended when
// "name," is not yet found in the list.
std::set<std::string> referenceRows(const std::vector<std::string>& sent)
{
    std::vector<std::pair<std::string, std::string>> table;
    std::map<std::string, std::size_t> slotOf;
    for (const std::string& line : sent) {
        std::string header = line.substr(0, line.find(':') + 1);
        if (header.find("TCPIP") != std::string::npos && header.find(",qAS") == std::string::npos)
            continue;
        const std::string call = header.substr(0, header.find('>'));
        auto found = slotOf.find(call);
        if (found == slotOf.end()) {
            if (table.size() == kTableSlots)
                continue;
            found = slotOf.emplace(call, table.size()).first;
            table.push_back({ call, {} });
        }
        std::string& relays = table[found->second].second;
        header.erase(std::remove(header.begin(), header.end(), '*'), header.end());
        std::vector<std::string> elements;
        std::size_t start = 0;
        for (std::size_t comma; (comma = header.find(',', start)) != std::string::npos;
             start = comma + 1)
            elements.push_back(header.substr(start, comma - start));
        elements.push_back(header.substr(start));
        for (std::size_t e = 1; e < elements.size(); ++e) {
            const std::string& element = elements[e];
            bool excluded = !element.empty() && element[0] == 'q';
            for (const char* word : { "TRACE", "WIDE", "RELAY", "CORE", "TCPIP" })
                excluded = excluded || element.find(word) != std::string::npos;
            if (!excluded && relays.find(element + ",") == std::string::npos)
                relays += element + ",";
        }
    }
    std::set<std::string> rows;
    for (const auto& [call, relays] : table) {
        std::string row = call;
        row.resize(std::max<std::size_t>(12, row.size()), ' ');
        rows.insert(row + "\t" + relays);
    }
    return rows;
}

// An APRS-IS server on loopback: takes one login, then sends the lines at the rate asked for,
// on the clock, until all are sent; a keepalive every 20 seconds.
class LoadServer : public QObject {
public:
    explicit LoadServer(const std::vector<std::string>& lines)
        : m_lines(lines)
    {
    }

    // On the server's thread.
    void listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, &LoadServer::onConnection);
        m_pacer = new QTimer(this);
        m_pacer->setTimerType(Qt::PreciseTimer);
        m_pacer->setInterval(2);
        connect(m_pacer, &QTimer::timeout, this, &LoadServer::sendDue);
        ready = true;
    }

    std::atomic<quint16> port { 0 };
    std::atomic<bool> ready { false };
    std::atomic<int> connections { 0 };
    std::atomic<std::size_t> sent { 0 };
    std::atomic<bool> finished { false };

private:
    void onConnection()
    {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (++connections > 1) {
            socket->abort(); // the reference is of one session's lines
            return;
        }
        m_socket = socket;
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            if (!m_loggedIn && m_socket->canReadLine()) {
                m_socket->readLine();
                m_loggedIn = true;
                m_socket->write("# logresp N0CALL unverified, server LOADSRV\r\n");
                m_clock.start();
                m_pacer->start();
            }
            m_socket->readAll();
        });
    }

    void sendDue()
    {
        const auto due = std::min<std::size_t>(m_lines.size(),
            static_cast<std::size_t>(m_clock.elapsed() * kPacketsPerSecond / 1000) + 1);
        QByteArray bytes;
        std::size_t next = sent;
        for (; next < due; ++next)
            bytes.append(m_lines[next].data(), qsizetype(m_lines[next].size()));
        if (m_clock.elapsed() / 20000 > m_keepalives) {
            ++m_keepalives;
            bytes += "# keepalive\r\n";
        }
        m_socket->write(bytes);
        sent = next;
        if (next == m_lines.size()) {
            m_pacer->stop();
            finished = true;
        }
    }

    const std::vector<std::string>& m_lines;
    QTcpServer* m_server = nullptr;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_pacer = nullptr;
    QElapsedTimer m_clock;
    bool m_loggedIn = false;
    qint64 m_keepalives = 0;
};

// The server on a thread of its own, made there and deleted there, whatever ends the test.
class ServerThread {
public:
    explicit ServerThread(const std::vector<std::string>& lines)
        : m_server(new LoadServer(lines))
    {
        m_server->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->listen(); });
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    LoadServer& server() { return *m_server; }
    void stop()
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(m_server, [this] {
            delete m_server;
            m_thread.quit();
        });
        m_thread.wait();
    }

private:
    LoadServer* m_server;
    QThread m_thread;
};

// What the allocator has handed out and not had back, over every arena.
long heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

long residentKiB()
{
    const QByteArray status = fileContent(QStringLiteral("/proc/self/status"));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

class LiveLoadTest : public QObject {
    Q_OBJECT

private slots:
    void aBusyFeedFillsTheTableAsTheRulesSay()
    {
        const int seconds = loadSeconds();
        const std::vector<std::string> lines = makeLines(seconds * kPacketsPerSecond);

        ServerThread serverThread(lines);
        LoadServer& server = serverThread.server();
        QTRY_VERIFY_WITH_TIMEOUT(server.ready.load(), kWorkWaitMs);
        QVERIFY(server.port != 0);

        FormHarness h;
        PositionDatabase positions(QFile::encodeName(h.folder.path()).toStdString());
        StandinHost* host = nullptr;
        Form1Setup setup = h.setup();
        setup.positions = &positions;
        setup.createHost = [&]() -> std::unique_ptr<HostApplication> {
            StandinOptions options;
            options.dataFolder = QFile::encodeName(h.folder.path()).toStdString();
            options.live.aprsIsServers.push_back({ "127.0.0.1", server.port.load() });
            options.live.login.call = "N0CALL";
            options.live.login.software = "Relaywatch";
            options.live.login.version = "test";
            auto created = createStandinHost(options);
            host = created.get();
            return created;
        };
        QVERIFY2(h.start(setup), qPrintable(h.error));
        h.form->show();
        host->ShowMap();

        // The probe: a 100 ms timer on this thread, and how late each of its ticks came.
        std::vector<double> lateMs;
        QElapsedTimer sinceLast;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(100);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sinceLast.isValid())
                lateMs.push_back(std::max(0.0, sinceLast.nsecsElapsed() / 1e6 - 100.0));
            sinceLast.start();
        });
        probe.start();

        // Plots of a random row four times a second, the list rebuilt every second.
        QRandomGenerator random(7);
        int plots = 0;
        QTimer plotter;
        plotter.setInterval(250);
        QObject::connect(&plotter, &QTimer::timeout, [&] {
            if (++plots % 4 == 0)
                h.form->refreshList();
            const int rows = h.list()->model()->rowCount();
            if (rows == 0)
                return;
            h.list()->setCurrentIndex(h.list()->model()->index(int(random.bounded(rows)), 0));
            h.form->plotSelectedStation();
        });
        plotter.start();

        // Resident memory and the heap in use every 5 s, for the report: the heap tells the
        // program's own growth from pages the allocator keeps or the system libraries map.
        QStringList samples;
        QTimer sampler;
        sampler.setInterval(5000);
        QObject::connect(&sampler, &QTimer::timeout,
            [&] { samples << QStringLiteral("%1/%2").arg(residentKiB()).arg(heapInUseKiB()); });
        sampler.start();

        QElapsedTimer run;
        run.start();
        const qint64 settledMs = std::min<qint64>(10000, seconds * 1000 / 2);
        QTRY_VERIFY_WITH_TIMEOUT(run.elapsed() >= settledMs, settledMs + 5000);
        const long settledKiB = residentKiB();
        const long settledHeapKiB = heapInUseKiB();
        QTRY_VERIFY_WITH_TIMEOUT(server.finished.load(), seconds * 1000 + 60000);
        QTRY_VERIFY_WITH_TIMEOUT(host->deliveredBeacons() == lines.size(), 60000);
        const long endKiB = residentKiB();
        const long endHeapKiB = heapInUseKiB();
        probe.stop();
        plotter.stop();
        sampler.stop();
        const int connections = server.connections.load();
        serverThread.stop();
        QCOMPARE(connections, 1);

        h.form->close();
        std::set<std::string> saved;
        for (const QByteArray& line : h.readFile("rwatch.lst").split('\n'))
            if (!line.isEmpty())
                saved.insert(line.chopped(1).toStdString()); // without the CR
        const std::set<std::string> expected = referenceRows(lines);
        QCOMPARE(expected.size(), kTableSlots);
        QCOMPARE(saved.size(), expected.size());
        QVERIFY(saved == expected);

        const double p99 = percentile(lateMs, 0.99);
        const long growthKiB = endKiB - settledKiB;
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        qInfo("%d s at %d packets/s, %d plots: 100 ms timer late by %.1f ms at p99 (target < 50 ms:"
              " %s), %.1f ms at most; resident %ld KiB after %lld s, %ld KiB at the end: %+ld KiB "
              "(target < 5120 KiB: %s)",
            seconds, kPacketsPerSecond, plots, p99, verdict(p99 < 50), percentile(lateMs, 1.0),
            settledKiB, settledMs / 1000, endKiB, growthKiB,
            kAddressSanitized ? "not measured under AddressSanitizer" : verdict(growthKiB < 5120));
        qInfo("heap in use %ld KiB after %lld s, %ld KiB at the end: %+ld KiB; resident/heap KiB "
              "every 5 s: %s",
            settledHeapKiB, settledMs / 1000, endHeapKiB, endHeapKiB - settledHeapKiB,
            qPrintable(samples.join(' ')));
        // The targets are the report's; the checks catch what is plainly wrong (a window held
        // up for half a second, memory that grows with the packets) on a busy machine too.
        // What grows rightly is the table: the relay lists of 3001 stations, their name indexes
        // and the list's rows, with the positions heard.
        QVERIFY2(p99 < 500, qPrintable(QString::number(p99)));
        if (!kAddressSanitized)
            QVERIFY2(
                growthKiB < (longForm() ? 32 : 20) * 1024, qPrintable(QString::number(growthKiB)));
    }
};

QTEST_MAIN(LiveLoadTest)
#include "LiveLoadTest.moc"
