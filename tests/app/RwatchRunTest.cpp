// rwatch as a user runs it from a script: offscreen, fed by a capture, ending at its end.
#include "tests/support/FileContent.h"
#include "tests/support/RwatchProcess.h"
#include "tests/support/Sanitizers.h"

#include "tests/app/FileConditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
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

    // rwatch in a folder it may write (a build, a --prefix ~/.local install) keeps its files in
    // the user's data folder all the same; an earlier version's list beside it comes along once.
    void theFilesLiveInTheUsersDataFolderAndAnOldListComesAlongOnce_data()
    {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::newRow("moved") << true;
        QTest::newRow("copied from a folder that cannot change") << false;
    }

    void theFilesLiveInTheUsersDataFolderAndAnOldListComesAlongOnce()
    {
        QFETCH(bool, programFolderWritable);
        QTemporaryDir program;
        QTemporaryDir home;
        const QString rwatch = QDir(program.path()).filePath(QStringLiteral("rwatch"));
        QVERIFY(QFile::copy(QStringLiteral(RWATCH_EXECUTABLE), rwatch));
        const QString oldList = QDir(program.path()).filePath(QStringLiteral("rwatch.lst"));
        writeTestFile(oldList, kOldList);
        std::unique_ptr<Immutable> fixed;
        if (!programFolderWritable) {
            if (getuid() == 0) {
                // Permissions do not bind root; an immutable folder does.
                fixed = std::make_unique<Immutable>(program.path());
                if (!fixed->made())
                    QSKIP("this file system keeps no immutable flag");
            } else {
                QVERIFY(QFile::setPermissions(program.path(),
                    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
            }
        }

        RwatchSetup setup;
        setup.program = rwatch;
        setup.environment.insert(QStringLiteral("HOME"), home.path());
        setup.environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        setup.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        setup.environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
        const QStringList arguments { "--capture", kData + "e2e-capture.tnc2", "--admit", "TEST5",
            "--exit-at-end", "--tiles", "none" };
        const RwatchRun first = runRwatch(arguments, setup);
        const RwatchRun second = runRwatch(arguments, setup);
        fixed.reset();
        QFile::setPermissions(
            program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(first.exitCode == 0, first.err.constData());
        QVERIFY2(second.exitCode == 0, second.err.constData());

        const QString list = home.filePath(QStringLiteral("data/rwatch/rwatch.lst"));
        const QByteArray said = (programFolderWritable ? "rwatch: moved" : "rwatch: copied")
            + QByteArray(" the station list of an earlier version from ") + oldList.toLocal8Bit()
            + " to " + list.toLocal8Bit();
        QVERIFY2(first.err.contains(said), first.err.constData());
        QVERIFY2(!second.err.contains("earlier version"), second.err.constData());
        // The old stations were read and kept: the run's list is the one it makes from them.
        QCOMPARE(fileContent(list), fileContent(kData + "e2e-expected.lst"));
        QCOMPARE(QFile::exists(oldList), !programFolderWritable);
        if (!programFolderWritable)
            QCOMPARE(fileContent(oldList), kOldList);
        QCOMPARE(QDir(program.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
            programFolderWritable ? 1 : 2);
    }

    // Control characters from outside never reach the terminal or the trace raw: a CR, an
    // escape sequence and an 8-bit CSI (0x9B, in UTF-8 on the command line) come out as \xNN.
    void controlCharactersFromOutsideAreEscaped()
    {
        const RwatchRun bad = runRwatch({ "--aprs-is", "127.0.0.1:1", "--call", "N0CALL",
            "--filter", QString::fromUtf8("r/51.5/-0.1/100\rfoo\x1b[2J\xc2\x9b\xc3\xa9") });
        QCOMPARE(bad.exitCode, 2);
        QVERIFY2(bad.err.contains("--filter r/51.5/-0.1/100\\x0dfoo\\x1b[2J\\x9b\xc3\xa9:"),
            bad.err.constData());
        for (const char* raw : { "\r", "\x1b", "\xc2\x9b" })
            QVERIFY2(!bad.err.contains(raw), bad.err.constData());

        // The capture is 8-bit: 0x9B and 0x85 in a path pass into the header, and the trace
        // shows them escaped.
        QTemporaryDir folder;
        const QString capture = QDir(folder.path()).filePath("c1.tnc2");
        writeTestFile(capture, "C1TEST>APRS,R\x9bLY\x85*:>x\n");
        const QString trace = QDir(folder.path()).filePath("trace.txt");
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--capture", capture,
            "--exit-at-end", "--trace-host", trace });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QByteArray traced = fileContent(trace);
        QVERIFY2(
            traced.contains("Header=\"C1TEST>APRS,R\\x9bLY\\x85* Port=1\""), traced.constData());
        QVERIFY(!traced.contains('\x9b') && !traced.contains('\x85'));
        // The list keeps the bytes as they came.
        QVERIFY(fileContent(QDir(folder.path()).filePath("rwatch.lst")).contains("R\x9bLY\x85,"));
    }

    // A feed of made-up relay names fills one station's list to the bound and no further, said
    // once; a list loaded with more relays than that is saved back unchanged.
    void relayListsAreBounded()
    {
        QTemporaryDir folder;
        QByteArray loadedRow = "BIG         \t";
        for (int i = 0; i < 3000; ++i)
            loadedRow += "OLD" + QByteArray::number(i) + ",";
        loadedRow += "\r\n";
        writeTestFile(QDir(folder.path()).filePath("rwatch.lst"), loadedRow);
        QByteArray capture;
        for (int i = 0; i < 5000; ++i)
            capture += "FLOOD>APRS,R" + QByteArray::number(i) + "*,WIDE2-1:>x\n";
        capture += "BIG>APRS,NEW1*:>x\nFLOOD>APRS,R1*:>still heard\n";
        const QString path = QDir(folder.path()).filePath("flood.tnc2");
        writeTestFile(path, capture);
        const RwatchRun run
            = runRwatch({ "--folder", folder.path(), "--capture", path, "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.err.count("is full"), 2);
        QVERIFY2(
            run.err.contains("the relay list of FLOOD is full (2000 relays)"), run.err.constData());
        QVERIFY2(
            run.err.contains("the relay list of BIG is full (3000 relays)"), run.err.constData());
        const QByteArrayList rows
            = fileContent(QDir(folder.path()).filePath("rwatch.lst")).split('\n');
        QCOMPARE(rows.size(), 3); // two rows and the end of the last
        QVERIFY(rows[0] + '\n' == loadedRow);
        QByteArray flood = "FLOOD       \t";
        for (int i = 0; i < 2000; ++i)
            flood += "R" + QByteArray::number(i) + ",";
        QVERIFY(rows[1] == flood + '\r');
    }

    // A FIFO as capture is read once a writer comes, and the wait is said; nothing blocks
    // before the window opens. A passcode FIFO is refused: a secret is kept in a file.
    void aFifoCaptureWaitsForItsWriter()
    {
        QTemporaryDir folder;
        const QString fifo = QDir(folder.path()).filePath("capture.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QProcess rwatch;
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", folder.path(), "--capture", fifo, "--exit-at-end" });
        QVERIFY(rwatch.waitForStarted());
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += rwatch.readAllStandardError()).contains("is a FIFO: waiting for a writer"),
            15000);
        {
            QFile writer(fifo);
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.write("FIFO1>APRS,RLY1*,WIDE2-1:>from a fifo\n");
        }
        QVERIFY(rwatch.waitForFinished(30000));
        QCOMPARE(rwatch.exitCode(), 0);
        QCOMPARE(fileContent(QDir(folder.path()).filePath("rwatch.lst")),
            QByteArray("FIFO1       \tRLY1,\r\n"));

        const QString secret = QDir(folder.path()).filePath("passcode.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(secret).constData(), 0600) == 0);
        const RwatchRun run = runRwatch({ "--folder", folder.path(), "--aprs-is", "127.0.0.1:1",
                                            "--call", "N0CALL", "--passcode-file", secret },
            {}, 15000);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("is not a regular file"), run.err.constData());
    }

    // The test programs have a home and XDG folders of their own, and so has every rwatch they
    // start: a map tile cache, settings or data never land in the user's folders.
    void testsRunWithAHomeOfTheirOwn()
    {
        const passwd* user = ::getpwuid(::getuid());
        QVERIFY(user);
        const QString userHome = QFile::decodeName(user->pw_dir);
        QVERIFY2(QDir::homePath() != QDir(userHome).absolutePath(), qPrintable(QDir::homePath()));
        for (const auto location : { QStandardPaths::CacheLocation, QStandardPaths::AppDataLocation,
                 QStandardPaths::ConfigLocation, QStandardPaths::GenericCacheLocation })
            QVERIFY2(QStandardPaths::writableLocation(location).startsWith(QDir::homePath()),
                qPrintable(QStandardPaths::writableLocation(location)));
    }

    // As the package installs it: rwatch in a folder the user cannot write (as root, the test
    // runs it as nobody, whom permissions do bind).
    void readOnlyProgramFolderKeepsTheListInTheUsersDataFolder()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const QString rwatch = QDir(program.path()).filePath(QStringLiteral("rwatch"));
        QVERIFY(QFile::copy(QStringLiteral(RWATCH_EXECUTABLE), rwatch));
        // Beside the program, which nobody can read: the checkout's folders need not be open to
        // other users.
        const QString capture = QDir(program.path()).filePath(QStringLiteral("capture.tnc2"));
        QVERIFY(QFile::copy(kData + "e2e-capture.tnc2", capture));
        QVERIFY(QFile::setPermissions(capture, QFile::ReadOwner | QFile::ReadOther));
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
        QStringList arguments { "--capture", capture, "--admit", "TEST5", "--exit-at-end",
            "--tiles", "none" };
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
        // A copy of its own: a list a user's run left beside the built program changes nothing.
        QTemporaryDir program;
        const QString executableFolder = program.path();
        RwatchSetup setup;
        setup.program = QDir(executableFolder).filePath(QStringLiteral("rwatch"));
        QVERIFY(QFile::copy(QStringLiteral(RWATCH_EXECUTABLE), setup.program));
        setup.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        const RwatchRun run = runRwatch(
            { "--folder", data.path(), "--capture", kData + "e2e-capture.tnc2", "--exit-at-end" },
            setup);
        QVERIFY2(run.exitCode == 0, run.err.constData());

        QCOMPARE(fileContent(QDir(host.path()).filePath("rwatch.xtr")),
            "Relaywatch\r\n\"" + QDir::toNativeSeparators(executableFolder).toLocal8Bit()
                + "\\rwatch.exe\"\r\nFalse\r\nFalse\r\n");
        // The data stays in the data folder.
        QVERIFY(QFile::exists(QDir(data.path()).filePath("rwatch.lst")));
        QVERIFY(!QFile::exists(QDir(executableFolder).filePath("rwatch.lst")));
    }

    void withoutADisplayRwatchSaysHowToRunAndEnds_data()
    {
        // A display number no X server listens on here, and a runtime folder without a
        // compositor's socket.
        int silent = 90;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(silent)))
            ++silent;
        const QString display = QStringLiteral(":%1").arg(silent);
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("none set") << ""
                                  << ""
                                  << "" << QByteArray("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("X server gone")
            << display << ""
            << "" << ("no X server answers at DISPLAY=" + display.toLatin1());
        QTest::newRow("compositor gone")
            << ""
            << "wayland-rwatch-none"
            << ""
            << QByteArray("no Wayland compositor answers at WAYLAND_DISPLAY=wayland-rwatch-none");
        QTest::newRow("both gone") << display << "wayland-rwatch-none"
                                   << ""
                                   << ("no X server answers at DISPLAY=" + display.toLatin1()
                                          + ", no Wayland compositor answers");
        QTest::newRow("wayland asked for, no compositor")
            << ""
            << ""
            << "wayland" << QByteArray("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("xcb asked for")
            << display << ""
            << "xcb" << ("no X server answers at DISPLAY=" + display.toLatin1());
    }

    void withoutADisplayRwatchSaysHowToRunAndEnds()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(QByteArray, why);
        QTemporaryDir data;
        QTemporaryDir runtime;
        RwatchSetup setup;
        const std::pair<const char*, QString> settings[] = { { "DISPLAY", display },
            { "WAYLAND_DISPLAY", wayland }, { "QT_QPA_PLATFORM", platform } };
        for (const auto& [name, value] : settings) {
            setup.environment.remove(QString::fromLatin1(name));
            if (!value.isEmpty())
                setup.environment.insert(QString::fromLatin1(name), value);
        }
        setup.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        const RwatchRun run = runRwatch({ "--folder", data.path() }, setup);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("rwatch: no display"), run.err.constData());
        QVERIFY2(run.err.contains(why), run.err.constData());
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

    void aRealXServerIsTakenAsADisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (scripts/install-deps.sh installs it)");
        QProcess server;
        // Xvfb picks a free display number and writes it to the descriptor given.
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(xvfb,
            { "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24" });
        QVERIFY(server.waitForStarted());
        QByteArray number;
        QTRY_VERIFY_WITH_TIMEOUT((number += server.readAllStandardOutput()).contains('\n'), 20000);
        QTemporaryDir data;
        RwatchSetup setup;
        setup.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        setup.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        setup.environment.insert(QStringLiteral("DISPLAY"), ":" + number.trimmed());
        if (kAddressSanitized) {
            // The system's keymap library hands strndup a name bounded by its length and not
            // ended by a NUL, which AddressSanitizer's strict string checks take for an overflow.
            const QString options = setup.environment.value(QStringLiteral("ASAN_OPTIONS"));
            setup.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                options + QStringLiteral(":strict_string_checks=0"));
        }
        const RwatchRun run
            = runRwatch({ "--folder", data.path(), "--capture", kData + "e2e-capture.tnc2",
                            "--exit-at-end", "--tiles", "none" },
                setup);
        server.terminate();
        server.waitForFinished();
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(!run.err.contains("no display"));
        QVERIFY(QFile::exists(QDir(data.path()).filePath("rwatch.lst")));
    }

    // A list that is no regular file, or whose content cannot be a list, is left as it is: it is
    // not read whole (a link to /dev/zero), nothing waits on it (a FIFO), and it is never
    // overwritten; the run's stations go beside it, and the reason is said.
    void aListThatCannotBeOneIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("FIFO") << "fifo" << QByteArray("it is a FIFO, not a regular file");
        QTest::newRow("link to /dev/zero")
            << "/dev/zero" << QByteArray("it is a character device, not a regular file");
        QTest::newRow("link to /dev/urandom")
            << "/dev/urandom" << QByteArray("it is a character device, not a regular file");
        QTest::newRow("3 MB of random bytes")
            << "random" << QByteArray("the file is damaged: it holds ");
        QTest::newRow("zero-filled, as a power cut leaves it")
            << "zeros" << QByteArray("the file is damaged: it holds a NUL byte at offset 0");
        // Judged by its size alone: not a byte of it is read.
        QTest::newRow("300 MB, sparse")
            << "sparse" << QByteArray("the file is damaged: it holds 314572800 bytes");
    }
    void aListThatCannotBeOneIsLeftAsItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, reason);
        QTemporaryDir data;
        const QString list = QDir(data.path()).filePath("rwatch.lst");
        QByteArray content;
        if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(list).constData(), 0600) == 0);
        } else if (kind.startsWith('/')) {
            QVERIFY(QFile::link(kind, list));
        } else if (kind == QLatin1String("sparse")) {
            QFile file(list);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(300 << 20));
        } else {
            content = QByteArray(kind == QLatin1String("zeros") ? 1 << 20 : 3 << 20, '\0');
            if (kind == QLatin1String("random")) {
                QRandomGenerator random(16);
                for (char& byte : content)
                    byte = static_cast<char>(random.bounded(256));
            }
            writeTestFile(list, content);
        }
        const RwatchRun run = runRwatch(
            { "--folder", data.path(), "--capture", kData + "e2e-capture.tnc2", "--exit-at-end" },
            {}, 30000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(
            run.err.contains("cannot read the station list " + list.toLocal8Bit() + ": " + reason),
            run.err.constData());
        const QStringList aside
            = QDir(data.path()).entryList({ QStringLiteral("rwatch.lst.unsaved-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(fileContent(QDir(data.path()).filePath(aside.front()))
                    .startsWith("N0CALL-15   \t\r\n"));
        if (kind == QLatin1String("fifo"))
            QVERIFY(QFileInfo(list).exists() && !QFileInfo(list).isFile());
        else if (kind.startsWith('/'))
            QCOMPARE(QFileInfo(list).symLinkTarget(), kind);
        else if (kind == QLatin1String("sparse"))
            QCOMPARE(QFileInfo(list).size(), qint64(300) << 20);
        else
            QVERIFY(fileContent(list) == content);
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
        QTest::addColumn<bool>("throughALink");
        QTest::newRow("first save") << false << false;
        QTest::newRow("replacing the list") << true << false;
        // The link is kept and its target written: the target's folder is the one synced.
        QTest::newRow("replacing the target of a link") << true << true;
    }
    void theFolderIsSyncedAfterTheListTakesItsName()
    {
        QFETCH(bool, replacing);
        QFETCH(bool, throughALink);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("no strace here");
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        const QString dataFolder = QDir::cleanPath(data.path());
        // Where the list's name is given: the target's folder.
        const QString folder = throughALink ? QDir::cleanPath(elsewhere.path()) : dataFolder;
        if (throughALink) {
            writeTestFile(QDir(folder).filePath("rwatch.lst"), kOldList);
            QVERIFY(QFile::link(
                QDir(folder).filePath("rwatch.lst"), QDir(dataFolder).filePath("rwatch.lst")));
        } else if (replacing) {
            writeTestFile(QDir(folder).filePath("rwatch.lst"), kOldList);
        }
        const QString trace = QDir(dataFolder).filePath("trace");
        RwatchSetup setup;
        setup.program = strace;
        const RwatchRun run = runRwatch(
            { "-f", "-o", trace, "-e", "trace=openat,rename,renameat,renameat2,linkat,fsync",
                QStringLiteral(RWATCH_EXECUTABLE), "--folder", dataFolder, "--capture",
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
        if (throughALink)
            QVERIFY(QFileInfo(QDir(dataFolder).filePath("rwatch.lst")).isSymLink());
    }
};

QTEST_GUILESS_MAIN(RwatchRunTest)
#include "RwatchRunTest.moc"
