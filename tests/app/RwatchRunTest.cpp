// rwatch as a user runs it from a script: offscreen, fed by a capture, ending at its end.
#include "../support/FileContent.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace relaywatch;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess rwatch;
    rwatch.setProcessEnvironment(environment);
    rwatch.start(program, arguments);
    Run run;
    if (!rwatch.waitForFinished(60000)) {
        rwatch.kill();
        rwatch.waitForFinished();
        run.err = "rwatch did not end";
        return run;
    }
    run.exitCode = rwatch.exitStatus() == QProcess::NormalExit ? rwatch.exitCode() : -1;
    run.out = rwatch.readAllStandardOutput();
    run.err = rwatch.readAllStandardError();
    return run;
}

Run runRwatch(const QStringList& arguments)
{
    return runProgram(QStringLiteral(RWATCH_EXECUTABLE), arguments);
}

const QString kData = QStringLiteral(RELAYWATCH_TEST_DATA "/app/");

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

        const Run run = runRwatch({ "--folder", folder.path(), "--capture",
            kData + "e2e-capture.tnc2", "--admit", "TEST5", "--exit-at-end" });
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(fileContent(list), fileContent(kData + "e2e-expected.lst"));
        QVERIFY(run.err.contains("capture ended"));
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
            (err += rwatch.readAllStandardError()).contains("capture ended"), 30000);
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
                       "VERYLONGCALL-1\tRLY1:,\r\n"));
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
        QString command = rwatch;
        QStringList arguments { "--capture", kData + "e2e-capture.tnc2", "--admit", "TEST5",
            "--exit-at-end", "--tiles", "none" };
        if (getuid() == 0) {
            arguments
                = QStringList { "--reuid=nobody", "--regid=nogroup", "--clear-groups", rwatch }
                + arguments;
            command = QStringLiteral("setpriv");
        }
        const Run run = runProgram(command, arguments, environment);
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
    }

    void badCommandLinesEndBeforeAnyWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, complaint);
        const Run run = runRwatch(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(complaint), run.err.constData());
    }

    void helpAndVersion()
    {
        const Run help = runRwatch({ "--help" });
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--capture"));
        const Run version = runRwatch({ "--version" });
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(version.out.contains("1.0.0"), version.out.constData());
    }
};

QTEST_GUILESS_MAIN(RwatchRunTest)
#include "RwatchRunTest.moc"
