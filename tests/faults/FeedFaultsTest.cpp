// An APRS-IS server or a KISS TNC that misbehaves, met by a real rwatch: it closes mid-line or
// mid-frame, sends 10 MB without a line or frame end, sends random bytes, stalls, refuses for a
// while. rwatch's memory stays bounded, the feed comes back each time and later packets
// arrive, and the list saved at the end holds every whole packet's station.
#include "tests/support/FileContent.h"

#include "tests/aprs/Ax25TestFrames.h"
#include "tests/support/RwatchProcess.h"
#include "tests/support/Sanitizers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <set>

using namespace relaywatch;

namespace {

constexpr int kAprsIsSilenceSeconds = 90;

// How long the peer stalls: 3 s, or what RELAYWATCH_FEED_STALL_SECONDS says (the long form).
int stallLength()
{
    const int seconds = qEnvironmentVariableIntValue("RELAYWATCH_FEED_STALL_SECONDS");
    return seconds > 0 ? seconds : 3;
}

// Resident memory of process pid in KiB, or -1.
long residentKiB(qint64 pid)
{
    const QByteArray status = fileContent(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// One APRS-IS session as the server side sees it.
class Session {
public:
    explicit Session(bool aprsIs)
        : m_aprsIs(aprsIs)
    {
    }

    // Waits for rwatch to connect and, on APRS-IS, to log in, and answers the login.
    bool open(QTcpServer& server)
    {
        // A connection that came while the test waited in an event loop is already taken in.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(60000))
            return false;
        m_socket.reset(server.nextPendingConnection());
        if (!m_aprsIs)
            return true;
        QElapsedTimer waited;
        waited.start();
        while (!m_socket->canReadLine() && waited.elapsed() < 30000)
            m_socket->waitForReadyRead(1000);
        const QByteArray login = m_socket->readLine();
        if (!login.startsWith("user N0CALL"))
            return false;
        send("# logresp N0CALL unverified, server FAULTSRV\r\n");
        return true;
    }
    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        while (m_socket->bytesToWrite() > 0 && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->waitForBytesWritten(1000);
    }
    void close()
    {
        m_socket->abort();
        m_socket.reset();
    }

private:
    const bool m_aprsIs;
    std::unique_ptr<QTcpSocket> m_socket;
};

// What the peer sends and what the list then holds, in the peer's form.
struct PeerForm {
    bool aprsIs = true;

    // Whole packets of stations prefix0 .. prefix(count-1), each through a digipeater.
    QByteArray packets(const QByteArray& prefix, int count) const
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            const QByteArray call = prefix + QByteArray::number(i);
            const QByteArray digi = "DIGI" + QByteArray::number(i % 3);
            if (aprsIs) {
                bytes += call + ">APRS," + digi + "*,WIDE2-1,qAR,FAULTGATE:>feed fault test\r\n";
            } else {
                using namespace relaywatch::testing;
                const std::string frame = kissFrame(uiFrame({ "APRS" }, { call.toStdString() },
                    { { digi.toStdString(), 0, true }, { "WIDE2", 1 } }, ">feed fault test"));
                bytes += QByteArray::fromStdString(frame);
            }
        }
        return bytes;
    }
    // The start of a packet of station PART, cut off.
    QByteArray cutOff() const
    {
        const QByteArray whole = aprsIs
            ? QByteArray("PART>APRS,qAR,FAULTGATE:>cut off here\r\n")
            : QByteArray::fromStdString(
                testing::kissFrame(testing::uiFrame({ "APRS" }, { "PART" }, {}, ">cut off here")));
        return whole.left(whole.size() - 8);
    }
    QByteArray rows(const QByteArray& prefix, int count) const
    {
        QByteArray rows;
        for (int i = 0; i < count; ++i)
            rows += (prefix + QByteArray::number(i)).leftJustified(12, ' ') + "\tDIGI"
                + QByteArray::number(i % 3) + (aprsIs ? ",FAULTGATE:,\r\n" : ",\r\n");
        return rows;
    }
    QStringList arguments(quint16 port) const
    {
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(port);
        return aprsIs ? QStringList { "--aprs-is", peer, "--call", "N0CALL" }
                      : QStringList { "--kiss", peer };
    }
};

// The list file's lines, as a set: the list's own order is tested elsewhere.
std::set<QByteArray> linesOf(const QByteArray& content)
{
    std::set<QByteArray> lines;
    for (const QByteArray& line : content.split('\n'))
        if (!line.isEmpty())
            lines.insert(line);
    return lines;
}

} // namespace

class FeedFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void theFeedComesBackFromEveryFault_data()
    {
        QTest::addColumn<bool>("aprsIs");
        QTest::newRow("APRS-IS server") << true;
        QTest::newRow("KISS TNC") << false;
    }
    void theFeedComesBackFromEveryFault()
    {
        QFETCH(bool, aprsIs);
        const PeerForm peer { aprsIs };
        QTemporaryDir data;
        const QString trace = QDir(data.path()).filePath("trace.txt");
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();

        QProcess rwatch;
        rwatch.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            QStringList { "--folder", data.path(), "--trace-host", trace } + peer.arguments(port));
        QVERIFY(rwatch.waitForStarted());
        const auto delivered = [&trace](const QByteArray& callsign) {
            return fileContent(trace).contains("NotifyBeaconData Callsign=\"" + callsign + "\"");
        };

        // Closed in the middle of a line or frame: the part is not a packet, nor the start of
        // the next.
        Session session(aprsIs);
        QVERIFY(session.open(server));
        session.send(peer.packets("A", 10) + peer.cutOff());
        QTRY_VERIFY_WITH_TIMEOUT(delivered("A9"), 30000);
        const long before = residentKiB(rwatch.processId());
        session.close();

        // 10 MB without a line or frame end, then the connection goes.
        QVERIFY(session.open(server));
        const QByteArray noLineEnd(1 << 20, 'x');
        for (int megabyte = 0; megabyte < 10; ++megabyte)
            session.send(noLineEnd);
        session.close();

        // Random bytes, line and frame ends among them, then whole packets on the same
        // connection.
        QVERIFY(session.open(server));
        QByteArray noise(1 << 20, '\0');
        QRandomGenerator random(20261223);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        session.send(noise + (aprsIs ? QByteArray("\r\n") : QByteArray(1, char(0xC0)))
            + peer.packets("B", 10));
        QTRY_VERIFY_WITH_TIMEOUT(delivered("B9"), 30000);
        session.close();

        // A stall: connected and silent, then packets again. In the long form it outlasts the
        // time after which APRS-IS counts a silent connection as dead (90 s): rwatch then
        // connects anew. A KISS TNC may be quiet for hours and is never given up.
        QVERIFY(session.open(server));
        const int stallSeconds = stallLength();
        QTest::qWait(stallSeconds * 1000);
        if (aprsIs && stallSeconds > kAprsIsSilenceSeconds) {
            QVERIFY(session.open(server));
            QVERIFY(!server.hasPendingConnections());
        }
        session.send(peer.packets("C", 10));
        QTRY_VERIFY_WITH_TIMEOUT(delivered("C9"), 30000);
        session.close();

        // Refused for a while: nothing listens, then the server is back on the same port.
        server.close();
        QTest::qWait(2500);
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY(session.open(server));
        session.send(peer.packets("D", 10));
        QTRY_VERIFY_WITH_TIMEOUT(delivered("D9"), 30000);
        const long after = residentKiB(rwatch.processId());

        rwatch.terminate();
        QVERIFY(rwatch.waitForFinished(30000));
        QCOMPARE(rwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rwatch.exitCode(), 0);

        qInfo("resident memory %ld KiB before the faults, %ld KiB after", before, after);
        QVERIFY(before > 0 && after > 0);
        // Less than the 10 MB sent without a line end: the long line was not kept.
        if (!kAddressSanitized)
            QVERIFY2(after - before < 10 * 1024, qPrintable(QString::number(after - before)));
        const QByteArray expected
            = peer.rows("A", 10) + peer.rows("B", 10) + peer.rows("C", 10) + peer.rows("D", 10);
        const std::set<QByteArray> saved
            = linesOf(fileContent(QDir(data.path()).filePath("rwatch.lst")));
        const std::set<QByteArray> wanted = linesOf(expected);
        // Random bytes may make stations of their own; every whole packet's station is there.
        for (const QByteArray& line : wanted)
            QVERIFY2(saved.count(line) == 1, line.constData());
        for (const QByteArray& line : saved)
            QVERIFY2(!line.startsWith("PART"), line.constData());
    }
};

QTEST_GUILESS_MAIN(FeedFaultsTest)
#include "FeedFaultsTest.moc"
