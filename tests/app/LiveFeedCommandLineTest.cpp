// The live feeds' options of rwatch's command line, and where the passcode may come from.
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace relaywatch;

namespace {

// Builds an environment that holds RWATCH_PASSCODE or nothing, so a variable set in the real
// process environment cannot change a result.
QProcessEnvironment environment(const QString& passcode = {})
{
    QProcessEnvironment environment;
    // Null and empty differ here: the default null string leaves the variable out, while
    // environment("") sets it to an empty value. The emptyVariable case below depends on that, so
    // isEmpty() would not do.
    if (!passcode.isNull())
        environment.insert(QStringLiteral("RWATCH_PASSCODE"), passcode);
    return environment;
}

CommandLineResult parse(QStringList arguments, const QProcessEnvironment& env = environment())
{
    // The parser gets the whole argument list, program name first. The list is taken by value, so
    // a caller's shared list such as login stays as it was.
    arguments.prepend(QStringLiteral("rwatch"));
    return parseCommandLine(arguments, env);
}

} // namespace

class LiveFeedCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests; if the folder could not be made, Qt Test skips them all.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void everyFeedMayRepeat()
    {
        const CommandLineResult result = parse({ "--aprs-is", "rotate.aprs2.net:14580", "--aprs-is",
            "[::1]:10152", "--call", "n0call-9", "--filter", "r/51.5/-0.1/100", "--filter", "t/p",
            "--kiss", "127.0.0.1:8001", "--kiss", "localhost:8002", "--kiss-serial", "/dev/ttyUSB0",
            "--kiss-serial", "/dev/ttyS1:1200" });
        QVERIFY2(result.run, qPrintable(result.message));
        const LiveFeedOptions& live = result.options.live;
        QCOMPARE(live.aprsIsServers.size(), std::size_t(2));
        QCOMPARE(live.aprsIsServers[0].text(), std::string("rotate.aprs2.net:14580"));
        // The brackets only keep the address apart from the port and are not part of the host:
        // "[::1]:10152" gives "::1" and 10152.
        QCOMPARE(live.aprsIsServers[1].host, std::string("::1"));
        QCOMPARE(live.aprsIsServers[1].port, 10152);
        // The call is converted to upper case, SSID included: n0call-9 becomes N0CALL-9.
        QCOMPARE(live.login.call, std::string("N0CALL-9"));
        // Repeated filters are joined into one string, in the order given, with a space between
        // them.
        QCOMPARE(live.login.filter, std::string("r/51.5/-0.1/100 t/p"));
        // With neither a file nor the variable, the login still gets a passcode, "-1", and the
        // source tells that nobody supplied it.
        QCOMPARE(live.login.passcode, std::string("-1"));
        QCOMPARE(live.passcodeSource, PasscodeSource::None);
        QCOMPARE(live.kissServers.size(), std::size_t(2));
        QCOMPARE(live.kissServers[1].text(), std::string("localhost:8002"));
        QCOMPARE(live.kissDevices.size(), std::size_t(2));
        // A device without a speed gets 9600; in "/dev/ttyS1:1200" the part after the colon is the
        // speed and is cut from the device name.
        QCOMPARE(live.kissDevices[0].baud, 9600);
        QCOMPARE(live.kissDevices[1].device, std::string("/dev/ttyS1"));
        QCOMPARE(live.kissDevices[1].baud, 1200);

        // Live feeds are optional: no arguments at all is a valid command line.
        const CommandLineResult none = parse({});
        QVERIFY(none.run);
        QVERIFY(none.options.live.empty());
    }

    void passcodeComesFromAFileOrTheEnvironment()
    {
        // Only the first line counts, without the blanks and line end around it, so this file
        // gives 23456.
        const QString file = writeFile("passcode", " 23456 \r\nsecond line\r\n");
        const QStringList login { "--aprs-is", "127.0.0.1:14580", "--call", "N0CALL" };

        // Both sources are present and disagree, which shows that the file wins over the
        // variable's 34567.
        const CommandLineResult fromFile
            = parse(login + QStringList { "--passcode-file", file }, environment("34567"));
        QVERIFY2(fromFile.run, qPrintable(fromFile.message));
        QCOMPARE(fromFile.options.live.login.passcode, std::string("23456"));
        QCOMPARE(fromFile.options.live.passcodeSource, PasscodeSource::File);

        const CommandLineResult fromEnvironment = parse(login, environment("34567"));
        QVERIFY2(fromEnvironment.run, qPrintable(fromEnvironment.message));
        QCOMPARE(fromEnvironment.options.live.login.passcode, std::string("34567"));
        QCOMPARE(fromEnvironment.options.live.passcodeSource, PasscodeSource::Environment);

        // An empty variable is treated like an unset one and is no error, unlike an empty passcode
        // file.
        const CommandLineResult emptyVariable = parse(login, environment(""));
        QVERIFY(emptyVariable.run);
        QCOMPARE(emptyVariable.options.live.passcodeSource, PasscodeSource::None);

        // There is no way to give it on the command line, where every user can read it.
        const CommandLineResult onTheCommandLine
            = parse(login + QStringList { "--passcode", "23456" });
        QVERIFY(!onTheCommandLine.run);
        // The refusal must not repeat the value either, as a message may end up on a screen or in
        // a log.
        QVERIFY(!onTheCommandLine.message.contains("23456"));
    }

    void badLiveOptionsSayWhatIsWrong_data()
    {
        // Each row gives the arguments, the value of RWATCH_PASSCODE (a null string leaves it
        // unset) and a fragment that the error message must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("passcode");
        QTest::addColumn<QString>("says");
        const QStringList is { "--aprs-is", "127.0.0.1:14580" };
        const QStringList login = is + QStringList { "--call", "N0CALL" };
        QTest::newRow("no call") << is << QString() << "needs --call";
        QTest::newRow("bad call") << is + QStringList { "--call", "N0 CALL" } << QString()
                                  << "letters or digits";
        QTest::newRow("bad SSID") << is + QStringList { "--call", "N0CALL-123" } << QString()
                                  << "SSID";
        QTest::newRow("call without APRS-IS")
            << QStringList { "--call", "N0CALL" } << QString() << "only for --aprs-is";
        QTest::newRow("filter without APRS-IS")
            << QStringList { "--filter", "r/1/2/3" } << QString() << "only for --aprs-is";
        // Latitude ends at 90 degrees, so 95 is refused.
        QTest::newRow("range out of bounds")
            << login + QStringList { "--filter", "r/95/0/100" } << QString() << "latitude";
        // The APRS-IS login is a line of text: a line end inside the filter would finish it early
        // and send the rest as a line of its own.
        QTest::newRow("line end in filter")
            << login + QStringList { "--filter", "r/1/2/3\r\nuser X pass 1" } << QString()
            << "printable";
        // There is no --call here either, yet the message must name the missing port.
        QTest::newRow("no port") << QStringList { "--aprs-is", "rotate.aprs2.net" } << QString()
                                 << "PORT";
        // Without brackets it is unclear whether 8001 is the port or the last group of the
        // address.
        QTest::newRow("bare IPv6")
            << QStringList { "--kiss", "::1:8001" } << QString() << "brackets";
        QTest::newRow("bad baud") << QStringList { "--kiss-serial", "/dev/ttyUSB0:fast" }
                                  << QString() << "speed";
        // The only row that sets the variable, and so the only one for which the test also checks
        // that the value stays out of the message.
        QTest::newRow("passcode not a number") << login << "12a45"
                                               << "RWATCH_PASSCODE does not hold a passcode";
        QTest::newRow("passcode file missing")
            << login + QStringList { "--passcode-file", "/nonexistent/passcode" } << QString()
            << "cannot read passcode file";
    }
    void badLiveOptionsSayWhatIsWrong()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, passcode);
        QFETCH(QString, says);
        const CommandLineResult result = parse(arguments, environment(passcode));
        QVERIFY(!result.run);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.message.contains(says), qPrintable(result.message));
        // A string contains the empty string, so without this condition the rows that have no
        // passcode would fail.
        if (!passcode.isEmpty())
            QVERIFY2(!result.message.contains(passcode), qPrintable(result.message));
    }

    void aBadPasscodeFileIsNotShown()
    {
        const QStringList login { "--aprs-is", "127.0.0.1:14580", "--call", "N0CALL" };
        // Not a number, a blank first line and an empty file. In the second the number on the next
        // line is not used, since only the first line counts.
        for (const QByteArray& content :
            { QByteArray("hunter2\n"), QByteArray("\n23456\n"), QByteArray("") }) {
            const QString file = writeFile("bad-passcode", content);
            const CommandLineResult result = parse(login + QStringList { "--passcode-file", file });
            QVERIFY(!result.run);
            QVERIFY2(result.message.contains("passcode file"), qPrintable(result.message));
            // Skips the empty file for the same reason as above: the message would "contain" its
            // empty content.
            if (!content.trimmed().isEmpty())
                QVERIFY2(!result.message.contains(content.trimmed()), qPrintable(result.message));
        }
    }

private:
    // Truncating lets a test reuse a name, as the loop above does, without remains of the previous
    // content. A file that cannot be opened gives a null path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        // The file is closed, and its content flushed, when it goes out of scope here, so the
        // caller can hand the path straight to the parser.
        return path;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(LiveFeedCommandLineTest)
#include "LiveFeedCommandLineTest.moc"
