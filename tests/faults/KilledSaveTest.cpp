// rwatch killed with SIGKILL at random moments around its save: rwatch.lst is always whole,
// either the list it started with or the one it was saving, never a mix or a stub, and what
// the interrupted save left beside it is gone after the next start. Where the folder takes no
// new file and the list is written over in place, a list the kill left torn is put right from
// its recovery copy at the next start, which says so.
#include "tests/support/FileContent.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WithoutHistory.h"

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
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

using namespace relaywatch;

namespace {

constexpr int kStations = 3001;
// About how long writing the list over in place takes here (some megabytes, before the sync).
constexpr int kInPlaceWriteMicroseconds = 3000;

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

// True when folder holds a file whose name starts with prefix (and ends with suffix): a save
// in progress.
bool hasFileStartingWith(const std::string& folder, const char* prefix, const char* suffix = "")
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && name.size() >= std::strlen(suffix)
            && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            found = true;
    }
    ::closedir(dir);
    return found;
}

bool hasTemporaryFile(const std::string& folder)
{
    return hasFileStartingWith(folder, "rwatch.lst.");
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
        const QString emptyCapture = QDir(work.path()).filePath("empty.tnc2");
        writeFile(emptyCapture, {});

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

            // The next start removes what the killed save left beside the list, and only that.
            QProcess next;
            next.start(QStringLiteral(RWATCH_EXECUTABLE),
                QStringList { "--folder", folder, "--capture", emptyCapture, "--exit-at-end" });
            QVERIFY(next.waitForFinished(60000));
            QCOMPARE(next.exitCode(), 0);
            QCOMPARE(withoutHistory(QDir(folder).entryList(
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)),
                QStringList { "rwatch.lst" });
            QDir(folder).removeRecursively();
        }
        qInfo("%d rounds, %d killed: %d kept the old list, %d the new one", rounds(), killed,
            keptOld, keptNew);
    }

    // The folder takes no new file, the list may be written: it is written over in place, and
    // a kill in the middle leaves it torn. The next start puts it right from the copy of the new
    // content the save made first, in the user's data location.
    void aListWrittenInPlaceIsOldNewOrPutRight()
    {
        const Unprivileged user;
        if (!user.whyNot.isEmpty())
            QSKIP(qPrintable(user.whyNot));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(QFile::setPermissions(work.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        const auto openToAll = [](const QString& path) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
        };
        const QString capturePath = QDir(work.path()).filePath("capture.tnc2");
        writeFile(capturePath, capture());
        const QString emptyCapture = QDir(work.path()).filePath("empty.tnc2");
        writeFile(emptyCapture, {});
        const QString data = QDir(work.path()).filePath("data");
        QVERIFY(QDir().mkpath(data));
        openToAll(data);
        const QString copies = QDir(data).filePath("rwatch");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        const QByteArray before = oldList();

        // A folder rwatch may not add to, with a list it may write.
        const auto prepare = [&](const QString& folder) {
            QVERIFY(QDir().mkpath(folder));
            const QString list = QDir(folder).filePath("rwatch.lst");
            writeFile(list, before);
            QVERIFY(::chmod(QFile::encodeName(list).constData(), 0666) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        };
        const auto start = [&](QProcess& rwatch, const QString& folder, const QString& capture) {
            const QStringList command
                = user.command({ "--folder", folder, "--capture", capture, "--exit-at-end" });
            rwatch.setProcessEnvironment(environment);
            rwatch.start(command.front(), command.mid(1));
        };

        const QString reference = QDir(work.path()).filePath("reference");
        prepare(reference);
        QProcess whole;
        QElapsedTimer clock;
        clock.start();
        start(whole, reference, capturePath);
        QVERIFY(whole.waitForFinished(120000));
        const qint64 runTime = clock.elapsed();
        const QByteArray wholeSaid = whole.readAllStandardError();
        QVERIFY2(whole.exitCode() == 0, wholeSaid.constData());
        QVERIFY2(wholeSaid.contains("is written over in place"), wholeSaid.constData());
        const QByteArray after = fileContent(QDir(reference).filePath("rwatch.lst"));
        QVERIFY(after != before);
        QVERIFY(!hasFileStartingWith(copies.toStdString(), "rwatch-in-place-"));

        int killed = 0;
        int keptOld = 0;
        int keptNew = 0;
        int putRight = 0;
        for (int round = 0; round < rounds(); ++round) {
            const QString folder = QDir(work.path()).filePath("run" + QString::number(round));
            prepare(folder);
            const QString list = QDir(folder).filePath("rwatch.lst");
            QProcess rwatch;
            qint64 at = -1;
            std::atomic<bool> ended { false };
            std::thread watcher;
            if (round % 2 != 0) {
                at = runTime / 3
                    + QRandomGenerator::global()->bounded(std::max<qint64>(1, runTime * 5 / 6));
                QTimer::singleShot(at, &rwatch, [&] {
                    if (rwatch.state() == QProcess::Running)
                        rwatch.kill();
                });
            }
            start(rwatch, folder, capturePath);
            QVERIFY(rwatch.waitForStarted());
            if (round % 2 == 0) {
                // Even rounds: once the list's bytes begin to change, the write in place is
                // under way; a random wait of up to the time it takes spreads the kills over it.
                const auto pid = static_cast<pid_t>(rwatch.processId());
                const auto delay = std::chrono::microseconds(
                    QRandomGenerator::global()->bounded(kInPlaceWriteMicroseconds));
                watcher = std::thread([&ended, pid, delay, path = list.toStdString()] {
                    const auto stamp = [&path] {
                        struct stat info { };
                        ::stat(path.c_str(), &info);
                        return std::pair(info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                            static_cast<long long>(info.st_size));
                    };
                    const auto unchanged = stamp();
                    while (!ended.load()) {
                        if (stamp() != unchanged) {
                            std::this_thread::sleep_for(delay);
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
            const QByteArray left = fileContent(list);

            // The next start: a torn list is put right, and that is said.
            QProcess next;
            start(next, folder, emptyCapture);
            QVERIFY(next.waitForFinished(60000));
            const QByteArray said = next.readAllStandardError();
            QVERIFY2(next.exitCode() == 0, said.constData());
            const QByteArray saved = fileContent(list);
            if (left != before && left != after) {
                ++putRight;
                QVERIFY2(saved == after,
                    qPrintable(QStringLiteral("round %1 (%2): rwatch.lst holds %3 bytes after "
                                              "the next start")
                                   .arg(round)
                                   .arg(at < 0 ? QStringLiteral("killed during the save")
                                               : QStringLiteral("killed after %1 ms").arg(at))
                                   .arg(saved.size())));
                QVERIFY2(said.contains("was being written over in place when rwatch last "
                                       "ended: it is put right from "),
                    said.constData());
            } else {
                (left == before ? keptOld : keptNew)++;
            }
            QVERIFY(!hasFileStartingWith(copies.toStdString(), "rwatch-in-place-"));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            QDir(folder).removeRecursively();
        }
        qInfo("in place: %d rounds, %d killed: %d kept the old list, %d the new one, %d torn "
              "and put right at the next start",
            rounds(), killed, keptOld, keptNew, putRight);
    }
};

QTEST_GUILESS_MAIN(KilledSaveTest)
#include "KilledSaveTest.moc"
