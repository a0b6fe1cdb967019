// rwatch hearing a real TNC: direwolf decodes AFSK audio made by gen_packets and serves the
// frames over KISS TCP on a free loopback port; rwatch, stopped with SIGTERM once every frame
// was sent, leaves the expected list and positions.
#include "tests/support/DirewolfPort.h"
#include "tests/support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

// TNC2 lines for gen_packets: digipeated and not, every common position form, an object and
// third-party traffic gated to the air.
const char* const kPackets[] = {
    "TEST1>APRS,RLY1*,WIDE2-1:!5130.00N/00007.00W-first",
    "TEST2>APRS,RLY1,RLY3*:=4903.50N/07201.75W-second",
    "TEST1>APRS,RLY2*:/092345z5130.50N/00007.50W>moved",
    "TEST3-7>APRS,RLY3*:;OBJ1     *092345z4903.50N/07201.75W-object",
    "TEST4>APRS,RLY4*,WIDE1*:=/5L!!<*e7>7P[",
    "GATE1>APRS,RLY2*:}TEST5>APRS,TCPIP,GATE1*:!3351.00S/15112.00E-third",
};

// The samples of a WAV file, without its header: the bytes of its "data" chunk.
QByteArray wavSamples(const QByteArray& wav)
{
    qsizetype at = 12; // "RIFF", size, "WAVE"
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const auto* size = reinterpret_cast<const unsigned char*>(wav.constData() + at + 4);
        const qsizetype length
            = size[0] | (size[1] << 8) | (size[2] << 16) | (qsizetype(size[3]) << 24);
        if (id == "data")
            return wav.mid(at + 8, length);
        at += 8 + length + (length & 1);
    }
    return {};
}

// STNPOS.OUT with what differs from run to run (the time heard, the port in the feed's name)
// written as TIME and PORT.
QByteArray withoutRunDetails(QByteArray bytes, quint16 port)
{
    bytes.replace(QByteArray::number(port), "PORT");
    static const QRegularExpression time(
        QStringLiteral("\\|\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\|"));
    return QString::fromLatin1(bytes).replace(time, QStringLiteral("|TIME|")).toLatin1();
}

} // namespace

class RwatchDirewolfTest : public QObject {
    Q_OBJECT

private slots:
    void framesFromDirewolfEndInTheListAndThePositions()
    {
        const QString direwolf = QStandardPaths::findExecutable(QStringLiteral("direwolf"));
        const QString genPackets = QStandardPaths::findExecutable(QStringLiteral("gen_packets"));
        if (direwolf.isEmpty() || genPackets.isEmpty())
            QSKIP("direwolf and gen_packets are not installed (Debian package direwolf)");

        QTemporaryDir work;
        const QDir dir(work.path());
        QFile packets(dir.filePath("packets.txt"));
        QVERIFY(packets.open(QIODevice::WriteOnly));
        for (const char* line : kPackets)
            packets.write(QByteArray(line) + "\n");
        packets.close();
        QProcess gen;
        gen.start(
            genPackets, { "-r", "44100", "-o", dir.filePath("packets.wav"), packets.fileName() });
        QVERIFY(gen.waitForFinished(30000));
        const QByteArray samples = wavSamples(fileContent(dir.filePath("packets.wav")));
        if (gen.exitCode() != 0 || samples.isEmpty())
            QSKIP("gen_packets cannot run here");

        const int freePort = freePortForDirewolf();
        QVERIFY(freePort > 0);
        const auto port = static_cast<quint16>(freePort);
        QFile config(dir.filePath("direwolf.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("ADEVICE stdin null\nARATE 44100\nMODEM 1200\nAGWPORT 0\nKISSPORT "
            + QByteArray::number(port) + "\n");
        config.close();

        QProcess tnc;
        tnc.setProcessChannelMode(QProcess::MergedChannels);
        tnc.start(direwolf, { "-c", config.fileName(), "-t", "0", "-q", "hd" });
        QByteArray tncOut;
        QElapsedTimer clock;
        clock.start();
        while (!tncOut.contains("Ready to accept KISS TCP client") && clock.elapsed() < 30000) {
            if (tnc.state() == QProcess::NotRunning)
                QSKIP(qPrintable(
                    "direwolf cannot run here: " + QString::fromLocal8Bit(tncOut + tnc.readAll())));
            tnc.waitForReadyRead(200);
            tncOut += tnc.readAll();
        }
        QVERIFY2(tncOut.contains("Ready to accept KISS TCP client"), tncOut.constData());

        const QString folder = dir.filePath("data");
        QVERIFY(dir.mkdir("data"));
        QProcess rwatch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        rwatch.setProcessEnvironment(environment);
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", folder, "--kiss", QStringLiteral("127.0.0.1:%1").arg(port) });
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += rwatch.readAllStandardError()).contains("connected to"), 30000);

        // The audio and a second of silence after it. Direwolf may end at the end of its input
        // before it has sent the last frame, so the input stays open until every frame shows in
        // its monitor output; then it ends.
        tnc.write(samples);
        tnc.write(QByteArray(44100 * 2, '\0'));
        const auto heardAll = [&] {
            for (const QByteArray line : kPackets)
                if (!tncOut.contains(line.mid(line.indexOf(':'))))
                    return false;
            return true;
        };
        clock.restart();
        while (!heardAll() && tnc.state() == QProcess::Running && clock.elapsed() < 60000) {
            tnc.waitForReadyRead(200);
            tncOut += tnc.readAll();
        }
        tnc.closeWriteChannel();
        QVERIFY(tnc.waitForFinished(60000));
        tncOut += tnc.readAll();
        QVERIFY2(heardAll(), tncOut.constData());
        // Every frame came before the connection's end.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += rwatch.readAllStandardError()).contains("TNC closed the connection"), 30000);
        rwatch.terminate();
        QVERIFY(rwatch.waitForFinished(30000));
        err += rwatch.readAllStandardError();
        QCOMPARE(rwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rwatch.exitCode(), 0);
        QVERIFY2(err.contains(", 6 packets"), err.constData());

        QCOMPARE(fileContent(QDir(folder).filePath("rwatch.lst")),
            QByteArray("GATE1       \tRLY2,\r\n"
                       "TEST1       \tRLY1,RLY2,\r\n"
                       "TEST2       \tRLY1,RLY3,\r\n"
                       "TEST3-7     \tRLY3,\r\n"
                       "TEST4       \tRLY4,\r\n"));
        QCOMPARE(
            withoutRunDetails(fileContent(QDir(folder).filePath("STNPOS.OUT")), port).split('\n'),
            QByteArray(
                "# Relaywatch: positions decoded from heard packets. rwatch rewrites this file.\r\n"
                "S|TEST2|TIME|/-|4903.50N|07201.75W|KISS 127.0.0.1:PORT|0|rf|TEST2\r\n"
                "S|TEST1|TIME|/>|5130.50N|00007.50W|KISS 127.0.0.1:PORT|0|rf|TEST1\r\n"
                "O|OBJ1|TIME|/-|4903.50N|07201.75W|KISS 127.0.0.1:PORT|0|rf|TEST3-7\r\n"
                "S|TEST4|TIME|/>|4930.00N|07245.00W|KISS 127.0.0.1:PORT|0|rf|TEST4\r\n"
                "O|TEST5|TIME|/-|3351.00S|15112.00E|KISS 127.0.0.1:PORT|0|rf|GATE1\r\n")
                .split('\n'));
    }
};

QTEST_GUILESS_MAIN(RwatchDirewolfTest)
#include "RwatchDirewolfTest.moc"
