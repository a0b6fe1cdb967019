// rwatch as a user runs it from a script: offscreen, fed by a capture, ending at its end.
#include "tests/support/FileContent.h"
#include "tests/support/RwatchProcess.h"

#include "tests/app/FileConditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace relaywatch;

namespace {

const QString kData = QStringLiteral(RELAYWATCH_TEST_DATA "/app/");

// A radio capture of count stations with one relay each: about 40 bytes of list per station.
QByteArray captureOf(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "S" + QByteArray::number(i) + ">APRS,RLY" + QByteArray::number(i % 7)
            + "*,WIDE2-1:>disk test station\n";
    return lines;
}

const QByteArray kOldList = "OLD1        \tRLYX,\r\n";

} // namespace

class RwatchRunTest : public QObject {
    Q_OBJECT

private slots:
    void captureEndsInTheExpectedListFile()
    {
        QTemporaryDir folder;
        const QString list = QDir(folder.path()).filePath("rwatch.lst");
        QFile old(list);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("OLD1        \tRLYX,\r\n");
        old.close();

        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-capture.tnc2", "--admit", "TEST5", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(list), fileContent(kData + "e2e-expected.lst"));
        QVERIFY(run.err.contains("\" ended: "));
        // Logging is off at every start: no header log appears.
        QVERIFY(!QFile::exists(QDir(folder.path()).filePath("rwatch.log")));
    }

    void terminationSignalSavesTheList()
    {
        QTemporaryDir folder;
        QProcess rwatch;
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", folder.path(), "--capture", kData + "e2e-capture.tnc2" });
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += rwatch.readAllStandardError()).contains("\" ended: "), 30000);
        rwatch.terminate();
        QVERIFY(rwatch.waitForFinished(30000));
        QCOMPARE(rwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rwatch.exitCode(), 0);
        const QByteArray saved = fileContent(QDir(folder.path()).filePath("rwatch.lst"));
        QCOMPARE(saved,
            QByteArray("N0CALL-15   \t\r\n"
                       "OLD1        \tRLY2,GATE9:,\r\n"
                       "TEST1       \tRLY1,GATE9:,RLY3,GATE7:,\r\n"
                       "test2       \tRLY2,RLY1,GATE9:,\r\n"
                       "TEST4       \tGATE5:,\r\n"
                       "VERYLONGCALL-1\tRLY1,\r\n"));
        // The positions heard are written on the way out too.
        QVERIFY(fileContent(QDir(folder.path()).filePath("STNPOS.OUT")).contains("|N0CALL-15|"));
    }

    // Only an IGate that passed a packet to the internet ends in ":"; monitor tags and time
    // stamps never reach a call sign.
    void monitorLinesHeardOnTheAirRecordNoIGate_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QByteArray>("expected");
        // IS1 came from a client (qAC): the add-on excludes it.
        QTest::newRow("auto") << "auto"
                              << QByteArray("IS2         \tDIGI1,GATE9:,\r\n"
                                            "RF1         \tDIGI1,DIGI3,\r\n"
                                            "RF2         \tDIGI1,DIGI2,\r\n");
        // Forced to the internet form, the last digipeater of an RF path passes for an IGate.
        QTest::newRow("is") << "is"
                            << QByteArray("IS2         \tDIGI1,GATE9:,\r\n"
                                          "RF1         \tDIGI1,DIGI3:,\r\n"
                                          "RF2         \tDIGI1,DIGI2:,\r\n");
        QTest::newRow("rf") << "rf"
                            << QByteArray("IS2         \tDIGI1,GATE9,\r\n"
                                          "RF1         \tDIGI1,DIGI3,\r\n"
                                          "RF2         \tDIGI1,DIGI2,\r\n");
    }

    void monitorLinesHeardOnTheAirRecordNoIGate()
    {
        QFETCH(QString, form);
        QFETCH(QByteArray, expected);
        QTemporaryDir folder;
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-monitor.tnc2", "--capture-form", form, "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(QDir(folder.path()).filePath("rwatch.lst")), expected);
        QVERIFY2(run.err.contains("5 packets, 2 lines skipped: 1 comment, 1 space in source call"),
            run.err.constData());
    }

    void positionsHeardAreKeptInTheDataFolder()
    {
        QTemporaryDir folder;
        const QString stnpos = QDir(folder.path()).filePath("STNPOS.OUT");
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture",
            RELAYWATCH_TEST_DATA "/standin/positions.tnc2", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QByteArray> lines = fileContent(stnpos).split('\n');
        QCOMPARE(lines.size(), 7); // marker, five records oldest heard first, the empty rest
        QVERIFY(lines[0].startsWith("# Relaywatch"));
        QVERIFY2(lines[3].startsWith("S|TEST1|"), lines[3].constData());
        QVERIFY2(lines[3].contains("|5131.00N|00011.00W|capture "), lines[3].constData());
        QVERIFY(lines[3].endsWith("|0|rf|TEST1\r"));
    }

    void aPositionFileOfSomeoneElseIsLeftAlone()
    {
        QTemporaryDir folder;
        const QString stnpos = QDir(folder.path()).filePath("STNPOS.OUT");
        const QByteArray theirs("0|TEST1|/>|2026-12-22 12:00|5000.00N|00100.00E|0|0|mine|x\r\n");
        QFile file(stnpos);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(theirs);
        file.close();
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture",
            RELAYWATCH_TEST_DATA "/standin/positions.tnc2", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(stnpos), theirs);
        QCOMPARE(run.err.count("was not written by rwatch"), 1);
    }

    void theHostTraceShowsTheRunsCalls()
    {
        QTemporaryDir folder;
        const QString trace = QDir(folder.path()).filePath("trace.txt");
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-monitor.tnc2", "--exit-at-end", "--trace-host", trace });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QByteArrayList calls;
        for (const QByteArray& line : fileContent(trace).split('\n')) {
            if (!line.isEmpty())
                calls.push_back(line.mid(25)); // after the time stamp
        }
        // Start-up, five beacons, the host closing, and the save between BeaconNotify calls.
        QCOMPARE(calls.size(), 10);
        QCOMPARE(calls.mid(0, 2), (QByteArrayList { "Map", "BeaconNotify true" }));
        QCOMPARE(calls[2],
            QByteArray(
                "NotifyBeaconData Callsign=\"RF1\" Header=\"RF1>APRS,DIGI1*,WIDE2-1 Port=1\" "
                "Admit=0"));
        QCOMPARE(calls.mid(7),
            (QByteArrayList { "UIView32IsClosing", "BeaconNotify false", "BeaconNotify true" }));
    }

    // As the package installs it: rwatch in a folder the user cannot write (as root, the test
    // runs it as nobody, whom permissions do bind).
    void readOnlyProgramFolderKeepsTheListInTheUsersDataFolder()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const QString rwatch = QDir(program.path()).filePath(QStringLiteral("rwatch"));
        QVERIFY(QFile::copy(QStringLiteral(RWATCH_EXECUTABLE), rwatch));
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(program.path(), readOnly));
        QVERIFY(QFile::setPermissions(
            home.path(), readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));

        // The list of an earlier run is read from there too.
        const QString data = home.filePath(QStringLiteral("data/rwatch"));
        QVERIFY(QDir().mkpath(data));
        for (const QString& folder : { home.filePath(QStringLiteral("data")), data })
            QVERIFY(QFile::setPermissions(
                folder, readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        QFile old(QDir(data).filePath(QStringLiteral("rwatch.lst")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("OLD1        \tRLYX,\r\n");
        old.close();
        QVERIFY(old.setPermissions(old.permissions() | QFile::WriteOther));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(
            QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        RwatchSetup setup;
        setup.environment = environment;
        setup.program = rwatch;
        QStringList arguments { "--capture", kData + "e2e-capture.tnc2", "--admit", "TEST5",
            "--exit-at-end", "--tiles", "none" };
        if (getuid() == 0) {
            arguments
                = QStringList { "--reuid=nobody", "--regid=nogroup", "--clear-groups", rwatch }
                + arguments;
            setup.program = QStringLiteral("setpriv");
        }
        const RwatchRun run = runRwatch(arguments, setup);
        QFile::setPermissions(program.path(), readOnly | QFile::WriteOwner);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(home.filePath(QStringLiteral("data/rwatch/rwatch.lst"))),
            fileContent(kData + "e2e-expected.lst"));
        QVERIFY(!QFile::exists(QDir(program.path()).filePath(QStringLiteral("rwatch.lst"))));
    }

    void badCommandLinesEndBeforeAnyWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("complaint");
        QTest::newRow("unknown option")
            << QStringList { "--frobnicate" } << QByteArray("frobnicate");
        QTest::newRow("missing capture")
            << QStringList { "--capture", "/no/such/capture.tnc2" } << QByteArray("capture.tnc2");
        QTest::newRow("bad pace") << QStringList { "--pace", "fast" } << QByteArray("pace");
        QTest::newRow("missing folder")
            << QStringList { "--folder", "/no/such/folder" } << QByteArray("folder");
        QTest::newRow("tiles from a local file")
            << QStringList { "--tiles", "file:///etc/{z}/{x}/{y}" } << QByteArray("https://");
        QTest::newRow("tile URL without {y}")
            << QStringList { "--tiles", "https://a.example/{z}/{x}.png" } << QByteArray("{y}");
        QTest::newRow("tiles from a file that is no MBTiles") << QStringList { "--tiles",
            kData + "e2e-capture.tnc2" } << QByteArray("e2e-capture.tnc2: not an MBTiles file");
        QTest::newRow("missing MBTiles file")
            << QStringList { "--tiles", "/no/such/map.mbtiles" } << QByteArray("no such file");
        QTest::newRow("fallback without a file")
            << QStringList { "--tiles-fallback", "http://127.0.0.1:9/{z}/{x}/{y}.png" }
            << QByteArray("--tiles-fallback needs --tiles FILE.mbtiles");
    }

    void badCommandLinesEndBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, complaint);
        const RwatchRun run = runRwatch(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(complaint), run.err.constData());
    }

    void helpAndVersion()
    {
        const RwatchRun help = runRwatch({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--capture"));
        const RwatchRun version = runRwatch({ "--version" });
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.out.contains("1.0.0"), version.out.constData());
    }

    void theRegistrationFileNamesTheExecutablesFolder()
    {
        QTemporaryDir config;
        QTemporaryDir host;
        QTemporaryDir data;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        {
            QSettings settings(QStringLiteral("Peak Systems"), QStringLiteral("UI-View32"));
            settings.setValue(QStringLiteral("UI-View32/Program Folder"), host.path() + '/');
        }
        RwatchSetup setup;
        setup.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const RwatchRun run = runRwatch(
            { "--folder", data.path(), "--capture", kData + "e2e-capture.tnc2", "--exit-at-end" },
            setup);
        QVERIFY2(run.exitCode == 0, run.err.constData());

        const QString executableFolder
            = QFileInfo(QStringLiteral(RWATCH_EXECUTABLE)).absolutePath();
        QCOMPARE(fileContent(QDir(host.path()).filePath("rwatch.xtr")),
            "Relaywatch\r\n\"" + QDir::toNativeSeparators(executableFolder).toLocal8Bit()
                + "\\rwatch.exe\"\r\nFalse\r\nFalse\r\n");
        // The data stays in the data folder.
        QVERIFY(QFile::exists(QDir(data.path()).filePath("rwatch.lst")));
        QVERIFY(!QFile::exists(QDir(executableFolder).filePath("rwatch.lst")));
    }

    void withoutADisplayRwatchSaysHowToRunAndEnds()
    {
        QTemporaryDir data;
        RwatchSetup setup;
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            setup.environment.remove(QString::fromLatin1(name));
        const RwatchRun run = runRwatch({ "--folder", data.path() }, setup);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("rwatch: no display"), run.err.constData());
        QVERIFY2(run.err.contains("QT_QPA_PLATFORM=offscreen") && run.err.contains("--exit-at-end"),
            run.err.constData());
        QVERIFY(!run.err.contains("Reinstalling"));
        QVERIFY(QDir(data.path()).isEmpty());

        const RwatchRun help = runRwatch({ "--help" }, setup);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--capture"));
        const RwatchRun version = runRwatch({ "--version" }, setup);
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("rwatch 1.0.0\n"));
    }

    void anUnreadableListEndsTheRunWithAFailureAndItsStationsBesideIt()
    {
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("rwatch.lst")));
        const RwatchRun run = runRwatch(
            { "--folder", data.path(), "--capture", kData + "e2e-capture.tnc2", "--exit-at-end" });
        QCOMPARE(run.exitCode, 1);
        const QStringList aside
            = QDir(data.path()).entryList({ QStringLiteral("rwatch.lst.unsaved-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QDir(data.path()).filePath(aside.front());
        QVERIFY(fileContent(asidePath).startsWith("N0CALL-15   \t\r\n"));
        const QByteArray list = QDir(data.path()).filePath("rwatch.lst").toLocal8Bit();
        QVERIFY2(run.err.contains("cannot read the station list " + list + ": Is a directory"),
            run.err.constData());
        QVERIFY2(
            run.err.contains("the stations of this run are saved in " + asidePath.toLocal8Bit()),
            run.err.constData());
        QVERIFY(QFileInfo(QString::fromLocal8Bit(list)).isDir());
    }

    void aFailedSaveEndsTheRunWithAFailureAndTheSystemsReason_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("file-size limit") << "limit" << QByteArray("File too large");
        QTest::newRow("dangling link") << "dangling" << QByteArray("No such file or directory");
        QTest::newRow("immutable folder and list")
            << "immutable" << QByteArray("Operation not permitted");
    }
    void aFailedSaveEndsTheRunWithAFailureAndTheSystemsReason()
    {
        QFETCH(QString, condition);
        QFETCH(QByteArray, reason);
        QTemporaryDir data;
        const QString list = QDir(data.path()).filePath("rwatch.lst");
        const QString capture = QDir(data.path()).filePath("capture.tnc2");
        writeTestFile(capture, captureOf(200));
        RwatchSetup setup;
        std::unique_ptr<Immutable> file;
        std::unique_ptr<Immutable> folder;
        if (condition == QLatin1String("dangling")) {
            QVERIFY(QFile::link(QDir(data.path()).filePath("gone/rwatch.lst"), list));
        } else {
            writeTestFile(list, kOldList);
        }
        if (condition == QLatin1String("limit")) {
            // Room for the old list, not for the new one; SIGXFSZ would end rwatch mid-save.
            setup.inChild = [] {
                rlimit limit { 1024, 1024 };
                setrlimit(RLIMIT_FSIZE, &limit);
            };
        } else if (condition == QLatin1String("immutable")) {
            file = std::make_unique<Immutable>(list);
            folder = std::make_unique<Immutable>(data.path());
            if (!file->made() || !folder->made())
                QSKIP("files cannot be made immutable here");
        }
        const RwatchRun run
            = runRwatch({ "--folder", data.path(), "--capture", capture, "--exit-at-end" }, setup);
        folder.reset();
        file.reset();

        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("rwatch: cannot save the station list " + list.toLocal8Bit()
                     + ": " + reason + "\n"),
            run.err.constData());
        if (condition != QLatin1String("dangling"))
            QCOMPARE(fileContent(list), kOldList);
    }

    // A real full disk: a small tmpfs in a mount namespace of the run's own.
    void aDiskThatFillsPartWayIsReportedAsFull()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("no unshare here");
        QTemporaryDir outside;
        const QString mountPoint = QDir(outside.path()).filePath("disk");
        QVERIFY(QDir(outside.path()).mkdir(QStringLiteral("disk")));
        const QString capture = QDir(outside.path()).filePath("capture.tnc2");
        writeTestFile(capture, captureOf(1000));
        const QString old = QDir(outside.path()).filePath("old.lst");
        writeTestFile(old, kOldList);

        // Fill the disk, then free 8 KiB: the new list (about 40 KiB) runs out part-way.
        const QString script
            = QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 77\n"
                             "cp \"$2\" \"$1/rwatch.lst\"\n"
                             "cat /dev/zero > \"$1/filler\" 2>/dev/null\n"
                             "truncate -s -8K \"$1/filler\"\n"
                             "\"$4\" --folder \"$1\" --capture \"$3\" --exit-at-end\n"
                             "status=$?\n"
                             "echo ===list===\n"
                             "cat \"$1/rwatch.lst\"\n"
                             "exit $status\n");
        RwatchSetup setup;
        setup.program = unshare;
        const RwatchRun run = runRwatch({ "--mount", "sh", "-c", script, "sh", mountPoint, old,
                                            capture, QStringLiteral(RWATCH_EXECUTABLE) },
            setup);
        if (run.exitCode == 77 || run.err.contains("unshare failed"))
            QSKIP("no tmpfs can be mounted here");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("rwatch: cannot save the station list "
                     + QDir(mountPoint).filePath("rwatch.lst").toLocal8Bit()
                     + ": No space left on device\n"),
            run.err.constData());
        QCOMPARE(run.out.mid(run.out.indexOf("===list===\n") + 11), kOldList);
        QVERIFY(QDir(mountPoint).isEmpty()); // the tmpfs never showed outside
    }

    // The new list's name is on disk before rwatch says it saved: the folder is synced after
    // the name is given.
    void theFolderIsSyncedAfterTheListTakesItsName_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("first save") << false;
        QTest::newRow("replacing the list") << true;
    }
    void theFolderIsSyncedAfterTheListTakesItsName()
    {
        QFETCH(bool, replacing);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("no strace here");
        QTemporaryDir data;
        const QString folder = QDir::cleanPath(data.path());
        if (replacing)
            writeTestFile(QDir(folder).filePath("rwatch.lst"), kOldList);
        const QString trace = QDir(folder).filePath("trace");
        RwatchSetup setup;
        setup.program = strace;
        const RwatchRun run = runRwatch(
            { "-f", "-o", trace, "-e", "trace=openat,rename,renameat,renameat2,linkat,fsync",
                QStringLiteral(RWATCH_EXECUTABLE), "--folder", folder, "--capture",
                kData + "e2e-capture.tnc2", "--exit-at-end" },
            setup);
        if (run.err.contains("ptrace") || run.err.contains("Operation not permitted"))
            QSKIP("tracing is not allowed here");
        QVERIFY2(run.exitCode == 0, run.err.constData());

        // The last call that gives rwatch.lst its name, then the folder opened and synced.
        const QList<QByteArray> lines = fileContent(trace).split('\n');
        const QByteArray named = "\"" + QDir(folder).filePath("rwatch.lst").toLocal8Bit() + "\"";
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if ((lines[i].contains("rename") || lines[i].contains("linkat"))
                && lines[i].contains(", " + named) && lines[i].endsWith("= 0"))
                at = i;
        QVERIFY2(at >= 0, "the list never took its name");
        QByteArray folderFd;
        bool synced = false;
        for (qsizetype i = at + 1; i < lines.size() && !synced; ++i) {
            const QByteArray& line = lines[i];
            if (line.contains("openat(AT_FDCWD, \"" + folder.toLocal8Bit() + "\", ")
                && line.contains("O_DIRECTORY"))
                folderFd = line.mid(line.lastIndexOf("= ") + 2).trimmed();
            else if (!folderFd.isEmpty() && line.contains("fsync(" + folderFd + ")")
                && line.endsWith("= 0"))
                synced = true;
        }
        QVERIFY2(synced, lines.mid(at, 8).join('\n').constData());
    }
};

QTEST_GUILESS_MAIN(RwatchRunTest)
#include "RwatchRunTest.moc"
