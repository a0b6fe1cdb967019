// rwatch killed with SIGKILL at random moments around its save: rwatch.lst is always whole,
// either the list it started with or the one it was saving, never a mix or a stub.
#include "tests/support/FileContent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <signal.h>

using namespace relaywatch;

namespace {

constexpr int kStations = 3001;

// A full table whose rows carry long relay lists, so that a save takes long enough to be hit.
QByteArray oldList()
{
    QByteArray list;
    for (int station = 0; station < kStations; ++station) {
        QByteArray call = "KS" + QByteArray::number(station);
        list += call.leftJustified(12, ' ') + '\t';
        for (int relay = 0; relay < 250; ++relay)
            list += "DIGI" + QByteArray::number(relay) + "-" + QByteArray::number(station % 16)
                + ',';
        list += "\r\n";
    }
    return list;
}

// One radio packet per station, each bringing one new relay.
QByteArray capture()
{
    QByteArray lines;
    for (int station = 0; station < kStations; ++station)
        lines += "KS" + QByteArray::number(station) + ">APRS,NEW" + QByteArray::number(station % 97)
            + "*,WIDE2-1:>killed save test\n";
    return lines;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// True when folder holds a file named "rwatch.lst." followed by anything: a save in progress.
bool hasTemporaryFile(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, "rwatch.lst.", 11) == 0)
            found = true;
    ::closedir(dir);
    return found;
}

int rounds()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("RELAYWATCH_FAULT_ROUNDS");
    return fromEnvironment > 0 ? fromEnvironment : 25;
}

} // namespace

class KilledSaveTest : public QObject {
    Q_OBJECT

private slots:
    void listFileIsAlwaysOldOrNew()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString capturePath = QDir(work.path()).filePath("capture.tnc2");
        writeFile(capturePath, capture());
        const QByteArray before = oldList();
        const QStringList arguments = { "--capture", capturePath, "--exit-at-end" };

        // One run to its end gives the new list and how long a run takes.
        const QString reference = QDir(work.path()).filePath("reference");
        QVERIFY(QDir().mkpath(reference));
        writeFile(QDir(reference).filePath("rwatch.lst"), before);
        QProcess whole;
        QElapsedTimer clock;
        clock.start();
        whole.start(
            QStringLiteral(RWATCH_EXECUTABLE), QStringList { "--folder", reference } + arguments);
        QVERIFY(whole.waitForFinished(120000));
        const qint64 runTime = clock.elapsed();
        QCOMPARE(whole.exitCode(), 0);
        const QByteArray after = fileContent(QDir(reference).filePath("rwatch.lst"));
        QVERIFY(after != before);
        QVERIFY(after.endsWith("\r\n"));

        int killed = 0;
        int keptOld = 0;
        int keptNew = 0;
        for (int round = 0; round < rounds(); ++round) {
            const QString folder = QDir(work.path()).filePath("run" + QString::number(round));
            QVERIFY(QDir().mkpath(folder));
            const QString list = QDir(folder).filePath("rwatch.lst");
            writeFile(list, before);
            QProcess rwatch;
            qint64 at = -1;
            std::atomic<bool> ended { false };
            std::thread watcher;
            if (round % 2 != 0) {
                // Odd rounds: at a random moment, most of them in the last part of a run.
                at = runTime / 3
                    + QRandomGenerator::global()->bounded(std::max<qint64>(1, runTime * 5 / 6));
                QTimer::singleShot(at, &rwatch, [&] {
                    if (rwatch.state() == QProcess::Running)
                        rwatch.kill();
                });
            }
            clock.restart();
            rwatch.start(
                QStringLiteral(RWATCH_EXECUTABLE), QStringList { "--folder", folder } + arguments);
            QVERIFY(rwatch.waitForStarted());
            if (round % 2 == 0) {
                // Even rounds: as soon as the save's temporary file shows beside the list. A
                // thread of its own polls the folder, so the kill is not late by an event loop.
                const auto pid = static_cast<pid_t>(rwatch.processId());
                watcher = std::thread([&ended, pid, path = folder.toStdString()] {
                    while (!ended.load()) {
                        if (hasTemporaryFile(path)) {
                            ::kill(pid, SIGKILL);
                            return;
                        }
                    }
                });
            }
            QTRY_VERIFY_WITH_TIMEOUT(rwatch.state() == QProcess::NotRunning, 60000);
            ended = true;
            if (watcher.joinable())
                watcher.join();
            if (rwatch.exitStatus() == QProcess::CrashExit)
                ++killed;

            const QByteArray saved = fileContent(list);
            QVERIFY2(saved == before || saved == after,
                qPrintable(QStringLiteral("round %1 (%2): rwatch.lst holds %3 bytes")
                               .arg(round)
                               .arg(at < 0 ? QStringLiteral("killed during the save")
                                           : QStringLiteral("killed after %1 ms").arg(at))
                               .arg(saved.size())));
            (saved == before ? keptOld : keptNew)++;
            QDir(folder).removeRecursively();
        }
        qInfo("%d rounds, %d killed: %d kept the old list, %d the new one", rounds(), killed,
            keptOld, keptNew);
    }
};

QTEST_GUILESS_MAIN(KilledSaveTest)
#include "KilledSaveTest.moc"
