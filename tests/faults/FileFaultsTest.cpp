// rwatch's files going wrong under a real run: a folder the user may not write, the list
// replaced by a folder or its folder removed while rwatch runs, and a sync the disk fails.
// Every failed save is told with the system's reason, ends the run with status 1 and leaves
// the old list where it still can.
#include "tests/support/FileContent.h"
#include "tests/support/WithoutHistory.h"

#include "tests/support/RwatchProcess.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace relaywatch;

namespace {

const QByteArray kOldList = "OLD1        \tRLYX,\r\n";

QByteArray listPathText(const QString& folder)
{
    return QDir(folder).filePath("rwatch.lst").toLocal8Bit();
}

// The save failure as rwatch tells it.
QByteArray saveFailure(const QString& folder, const QByteArray& reason)
{
    return "rwatch: cannot save the station list " + listPathText(folder) + ": " + reason + "\n";
}

// A host settings store naming a program folder: the registration file that start-up writes
// there once the list is loaded tells the test that loading is done.
struct HostFolder {
    QTemporaryDir config;
    QTemporaryDir program;
    QString registration() const { return QDir(program.path()).filePath("rwatch.xtr"); }

    void configure(RwatchSetup& setup)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QSettings settings(QStringLiteral("Peak Systems"), QStringLiteral("UI-View32"));
        settings.setValue(QStringLiteral("UI-View32/Program Folder"), program.path() + '/');
        settings.sync();
        setup.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    }
};

} // namespace

class FileFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aFolderTheUserMayNotWrite_data()
    {
        QTest::addColumn<bool>("listIsTheUsers");
        QTest::newRow("list not the user's: the save fails") << false;
        QTest::newRow("list the user's: written in place") << true;
    }
    void aFolderTheUserMayNotWrite()
    {
        QFETCH(bool, listIsTheUsers);
        const Unprivileged user;
        if (!user.whyNot.isEmpty())
            QSKIP(qPrintable(user.whyNot));
        QTemporaryDir data;
        const QString list = QDir(data.path()).filePath("rwatch.lst");
        const QString capture = QDir(data.path()).filePath("capture.tnc2");
        writeTestFile(capture, radioCapture(50));
        writeTestFile(list, kOldList);
        QVERIFY(::chmod(QFile::encodeName(capture).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(list).constData(), listIsTheUsers ? 0666 : 0444) == 0);
        // Readable and searchable, not writable, by whoever runs rwatch.
        QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0555) == 0);

        const RwatchRun run = user.run(
            { "--folder", data.path(), "--capture", capture, "--exit-at-end" }, RwatchSetup {});
        QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0755) == 0);

        if (listIsTheUsers) {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QVERIFY2(run.err.contains("the folder of " + listPathText(data.path())
                         + " takes no new files: the station list is written over in place"),
                run.err.constData());
            QCOMPARE(
                fileContent(list), QByteArray("OLD1        \tRLYX,\r\n") + listOfRadioCapture(50));
        } else {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(saveFailure(data.path(), "Permission denied")),
                run.err.constData());
            QCOMPARE(fileContent(list), kOldList);
        }
        QCOMPARE(withoutHistory(QDir(data.path()).entryList(QDir::Files)),
            QStringList({ "capture.tnc2", "rwatch.lst" }));
    }

    // The list loaded, then, before the save at the end, its place changes under rwatch.
    void theListsPlaceChangesWhileRwatchRuns_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("list replaced by a folder") << "folder" << QByteArray("Is a directory");
        QTest::newRow("folder removed") << "removed" << QByteArray("No such file or directory");
    }
    void theListsPlaceChangesWhileRwatchRuns()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, reason);
        QTemporaryDir outside;
        const QString folder = QDir(outside.path()).filePath("data");
        QVERIFY(QDir().mkpath(folder));
        const QString list = QDir(folder).filePath("rwatch.lst");
        writeTestFile(list, kOldList);
        HostFolder host;
        RwatchSetup setup;
        host.configure(setup);

        QProcess rwatch;
        rwatch.setProcessEnvironment(setup.environment);
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", folder, "--capture", "-", "--exit-at-end" });
        QVERIFY(rwatch.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(host.registration()), 30000);
        // Relay history has made its files too (rwatch.db and its WAL), so that none appears
        // while the folder is being changed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(folder).filePath("rwatch.db-wal")), 30000);
        rwatch.write(radioCapture(20));

        if (change == QLatin1String("folder")) {
            QVERIFY(QFile::remove(list));
            QVERIFY(QDir(folder).mkdir(QStringLiteral("rwatch.lst")));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
        }
        rwatch.closeWriteChannel();
        QVERIFY(rwatch.waitForFinished(60000));
        const QByteArray err = rwatch.readAllStandardError();
        QCOMPARE(rwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rwatch.exitCode(), 1);
        QVERIFY2(err.contains("standard input ended: 20 packets"), err.constData());
        QVERIFY2(err.contains(saveFailure(folder, reason)), err.constData());
        if (change == QLatin1String("folder")) {
            QVERIFY(QFileInfo(list).isDir());
            QVERIFY(QDir(list).isEmpty());
            QCOMPARE(
                withoutHistory(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
                QStringList { "rwatch.lst" });
        } else {
            // Nothing makes the folder again.
            QVERIFY(!QFileInfo::exists(folder));
        }
    }

    // fsync and fdatasync fail with EIO (a preloaded library): on the list's files, the save
    // fails and the old list stays; on the folder, the new list has its name but may not keep
    // it through a power cut, and the run says so.
    void aSyncTheDiskFailsIsAFailedSave_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("the list's sync") << "list" << QByteArray("Input/output error");
        QTest::newRow("the folder's sync")
            << "folder"
            << QByteArray("saved, but the folder could not be synced: Input/output error");
    }
    void aSyncTheDiskFailsIsAFailedSave()
    {
        QFETCH(QString, failing);
        QFETCH(QByteArray, reason);
        QTemporaryDir data;
        const QString list = QDir(data.path()).filePath("rwatch.lst");
        const QString capture = QDir(data.path()).filePath("capture.tnc2");
        writeTestFile(capture, radioCapture(30));
        writeTestFile(list, kOldList);
        const QByteArray newList = QByteArray("OLD1        \tRLYX,\r\n") + listOfRadioCapture(30);
        RwatchSetup setup;
        setup.environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAILING_SYNC));
        // An address-sanitized rwatch would refuse a library preloaded before its runtime.
        const QString asan = setup.environment.value(QStringLiteral("ASAN_OPTIONS"));
        setup.environment.insert(QStringLiteral("ASAN_OPTIONS"),
            asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
        setup.environment.insert(QStringLiteral("RELAYWATCH_FAIL_SYNC"), failing);
        const RwatchRun run
            = runRwatch({ "--folder", data.path(), "--capture", capture, "--exit-at-end" }, setup);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(saveFailure(data.path(), reason)), run.err.constData());
        QCOMPARE(fileContent(list), failing == QLatin1String("list") ? kOldList : newList);
        QCOMPARE(withoutHistory(QDir(data.path()).entryList(QDir::Files)),
            QStringList({ "capture.tnc2", "rwatch.lst" }));

        // The same run without the failing library saves.
        writeTestFile(list, kOldList);
        const RwatchRun healthy
            = runRwatch({ "--folder", data.path(), "--capture", capture, "--exit-at-end" });
        QVERIFY2(healthy.exitCode == 0, healthy.err.constData());
        QCOMPARE(fileContent(list), newList);
    }

    // STNPOS.OUT, which the stand-in host keeps from the positions heard, is a folder: it is
    // left alone with a word, and the beacons are recorded and saved as ever.
    void aPositionFileThatIsAFolderStopsNothing()
    {
        QTemporaryDir data;
        QVERIFY(QDir(data.path()).mkdir(QStringLiteral("STNPOS.OUT")));
        const QString capture = QDir(data.path()).filePath("capture.tnc2");
        writeTestFile(capture,
            "POS1>APRS,RLY1*,WIDE2-1:!5130.00N/00012.00W-heard\n"
            "POS2>APRS,RLY2*:!5131.00N/00013.00W-heard\n");
        const RwatchRun run
            = runRwatch({ "--folder", data.path(), "--capture", capture, "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(run.err.contains(QDir(data.path()).filePath("STNPOS.OUT").toLocal8Bit()
                     + " is not a plain file"),
            run.err.constData());
        QCOMPARE(fileContent(QDir(data.path()).filePath("rwatch.lst")),
            QByteArray("POS1        \tRLY1,\r\nPOS2        \tRLY2,\r\n"));
        QVERIFY(QDir(QDir(data.path()).filePath("STNPOS.OUT")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileFaultsTest)
#include "FileFaultsTest.moc"
