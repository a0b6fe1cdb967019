/*
 * Feeds argument lists to the command line parser and checks the result it returns: whether to
 * run, the exit code, the message and the parsed options. No process is started, so even help and
 * errors are observed as values. Accepted lines are checked option by option, while refused ones
 * run from data tables that pair the arguments with a fragment expected in the message. The tests
 * share a temporary folder holding one capture file, which stands for the paths that do exist.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test. The capture file has to be on disk by then, since
    // a capture path that does not exist is refused with status 2.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile capture(capturePath());
        QVERIFY(capture.open(QIODevice::WriteOnly));
        capture.write("TEST1>APRS,RLY1*:!5230.00N/00115.00W-\n");
    }

    void defaultsRunWithNoFeed()
    {
        // The first element is the program's name, as in argv, so this is a command line without
        // arguments.
        const CommandLineResult result = parseCommandLine({ QStringLiteral("rwatch") });
        QVERIFY(result.run);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.options.folder.isEmpty());
        QVERIFY(result.options.captureFile.empty());
        QCOMPARE(result.options.pace, 0.0);
        QVERIFY(!result.options.exitAtEnd);
        QVERIFY(result.options.admit.empty());
        QCOMPARE(result.options.captureForm, std::string("auto"));
        QVERIFY(result.options.traceFile.isEmpty());
    }

    void everyOptionIsTaken()
    {
        // Mixes the two ways of giving a value, joined by an equals sign and as the next argument.
        // A repeated --admit adds to the list in the order given instead of replacing the earlier
        // value.
        const CommandLineResult result = parseCommandLine({ QStringLiteral("rwatch"),
            QStringLiteral("--folder"), m_dir.path(), QStringLiteral("--capture=") + capturePath(),
            QStringLiteral("--pace"), QStringLiteral("2.5"), QStringLiteral("--exit-at-end"),
            QStringLiteral("--admit"), QStringLiteral("TEST1"), QStringLiteral("--admit"),
            QStringLiteral("GATE9-1"), QStringLiteral("--capture-form"), QStringLiteral("rf"),
            QStringLiteral("--trace-host"), m_dir.filePath(QStringLiteral("trace.txt")) });
        QVERIFY2(result.run, qPrintable(result.message));
        QCOMPARE(result.options.folder, m_dir.path());
        QCOMPARE(result.options.captureFile, capturePath().toStdString());
        QCOMPARE(result.options.pace, 2.5);
        QVERIFY(result.options.exitAtEnd);
        QCOMPARE(result.options.admit, (std::vector<std::string> { "TEST1", "GATE9-1" }));
        QCOMPARE(result.options.captureForm, std::string("rf"));
        QCOMPARE(result.options.traceFile, m_dir.filePath(QStringLiteral("trace.txt")));

        // A lone dash is taken as the value of --capture and passed on unchanged, without being
        // refused as a missing file.
        const CommandLineResult fromStdin = parseCommandLine(
            { QStringLiteral("rwatch"), QStringLiteral("--capture"), QStringLiteral("-") });
        QVERIFY(fromStdin.run);
        QCOMPARE(fromStdin.options.captureFile, std::string("-"));
    }

    void tilesDefaultToOpenStreetMapAndNoneTurnsThemOff_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("tiles");
        QTest::newRow("default") << QStringList {}
                                 << "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
        // The word none is turned into an empty string, which is how the options say that there
        // are no tiles. An empty value typed by the user is an error instead, see the "empty
        // tiles" row below.
        QTest::newRow("none") << QStringList { "--tiles", "none" } << "";
        QTest::newRow("own server")
            << QStringList { "--tiles", "http://127.0.0.1:8080/{z}/{x}/{y}" }
            << "http://127.0.0.1:8080/{z}/{x}/{y}";
    }
    void tilesDefaultToOpenStreetMapAndNoneTurnsThemOff()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, tiles);
        arguments.prepend(QStringLiteral("rwatch"));
        const CommandLineResult result = parseCommandLine(arguments);
        QVERIFY2(result.run, qPrintable(result.message));
        QCOMPARE(result.options.tiles, tiles);
    }

    void anOfflineMapTakesAServerBehindItAndServersAnAttribution()
    {
        const CommandLineResult result = parseCommandLine({ "rwatch", "--tiles", "map.mbtiles",
            "--tiles-fallback", "http://127.0.0.1:8080/{z}/{x}/{y}.png", "--tiles-attribution",
            "  \u00a9 Local  Maps " });
        QVERIFY2(result.run, qPrintable(result.message));
        QCOMPARE(result.options.tiles, QStringLiteral("map.mbtiles"));
        QCOMPARE(
            result.options.tilesFallback, QStringLiteral("http://127.0.0.1:8080/{z}/{x}/{y}.png"));
        QCOMPARE(result.options.tilesAttribution, QStringLiteral("\u00a9 Local Maps"));
        // An empty fallback is refused like other bad command lines, not treated as if the option
        // were absent.
        QCOMPARE(parseCommandLine({ "rwatch", "--tiles-fallback=" }).exitCode, 2);
    }

    void helpAndVersionPrintAndExit_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("says");
        QTest::newRow("help") << "--help"
                              << "--capture <file>";
        QTest::newRow("version") << "--version"
                                 << "rwatch 1.0.0";
    }
    void helpAndVersionPrintAndExit()
    {
        QFETCH(QString, option);
        QFETCH(QString, says);
        const CommandLineResult result = parseCommandLine({ QStringLiteral("rwatch"), option });
        // Help and version share run being false with the errors; the exit code 0 is what tells
        // them apart.
        QVERIFY(!result.run);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.message.contains(says), qPrintable(result.message));
    }

    void badCommandLinesExitWithStatus2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        // This path is never created. It serves both as a capture file and as a folder that do not
        // exist.
        const QString missing = m_dir.filePath(QStringLiteral("missing.tnc2"));
        QTest::newRow("unknown option") << QStringList { "--colour" } << "colour";
        QTest::newRow("stray argument") << QStringList { "extra" } << "extra";
        QTest::newRow("option without value") << QStringList { "--pace" } << "pace";
        QTest::newRow("pace not a number") << QStringList { "--pace", "fast" } << "fast";
        // The value starts with a dash but still has to be read as the pace, so that the message
        // can quote it.
        QTest::newRow("pace negative") << QStringList { "--pace", "-1" } << "-1";
        // Qt's own number conversion accepts inf, so a check that the text is a number would not
        // be enough to refuse it.
        QTest::newRow("pace not finite") << QStringList { "--pace", "inf" } << "inf";
        QTest::newRow("capture missing")
            << QStringList { "--capture", missing } << "does not exist";
        QTest::newRow("capture a folder") << QStringList { "--capture", m_dir.path() } << "folder";
        QTest::newRow("folder missing") << QStringList { "--folder", missing } << "not an existing";
        QTest::newRow("folder is a file")
            << QStringList { "--folder", capturePath() } << "not an existing";
        // With the equals sign the option does have a value, an empty one, which is a different
        // case from --pace with nothing after it.
        QTest::newRow("empty admit") << QStringList { "--admit=" } << "call sign";
        // The form is matched by case: rf is accepted in the test above, RF is not.
        QTest::newRow("unknown capture form")
            << QStringList { "--capture-form", "RF" } << "auto, is or rf";
        QTest::newRow("empty trace file") << QStringList { "--trace-host=" } << "file name";
        QTest::newRow("empty tiles") << QStringList { "--tiles=" } << "--tiles needs";
    }
    void badCommandLinesExitWithStatus2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        arguments.prepend(QStringLiteral("rwatch"));
        const CommandLineResult result = parseCommandLine(arguments);
        QVERIFY(!result.run);
        QCOMPARE(result.exitCode, 2);
        // The message must open with the program's name and also contain the row's fragment, so a
        // refusal for another reason does not pass unnoticed.
        QVERIFY2(result.message.startsWith(QStringLiteral("rwatch: ")), qPrintable(result.message));
        QVERIFY2(result.message.contains(says), qPrintable(result.message));
    }

private:
    QString capturePath() const { return m_dir.filePath(QStringLiteral("capture.tnc2")); }

    // Created with the test object, so its path is already valid when the data functions build
    // their rows. The folder and its files are removed when the object is destroyed.
    QTemporaryDir m_dir;
};

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
