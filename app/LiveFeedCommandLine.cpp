/*
 * Declares the live feed options and turns their parsed values into LiveFeedOptions. Server and
 * device addresses are read first, then the options that belong to an APRS-IS login, and last the
 * passcode. Reading stops at the first problem and returns its text, so options is complete only
 * when the returned text is empty.
 */
#include "app/LiveFeedCommandLine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

namespace relaywatch {

namespace {

constexpr std::int32_t kDefaultBaud = 9600;

std::string bytesOf(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

QString textOf(const std::string& text)
{
    return QString::fromStdString(text);
}

// Reads the first line of path into passcode; returns what is wrong, or empty.
QString readPasscodeFile(const QString& path, std::string& passcode)
{
    // A FIFO or device would block the open, or hand out anything: a secret is kept in a file.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QStringLiteral("passcode file %1 is not a regular file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read passcode file %1: %2").arg(path, file.errorString());
    // trimmed() also drops the line's CR and LF.
    passcode = file.readLine(256).trimmed().toStdString();
    // An empty file and a blank first line both end here, even when a later line holds a passcode.
    if (passcode.empty())
        return QStringLiteral("passcode file %1 holds no passcode on its first line").arg(path);
    // The problem's own text is dropped for a fixed message, so nothing read from the file can
    // show up in it.
    if (!aprsIsPasscodeProblem(passcode).empty())
        return QStringLiteral("passcode file %1 does not hold a passcode (a number of 1 to 5 "
                              "digits, or -1) on its first line")
            .arg(path);
    return {};
}

} // namespace

void addLiveFeedOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        { QStringLiteral("aprs-is"),
            QStringLiteral("Listens to the APRS-IS server <host:port> (repeatable; 14580 is the "
                           "filtered port; an IPv6 address goes in brackets: [::1]:14580). Needs "
                           "--call."),
            QStringLiteral("host:port") },
        { QStringLiteral("call"),
            QStringLiteral("Logs in to APRS-IS as <call> (letters and digits, optionally -SSID). "
                           "Receive-only (passcode -1) unless a passcode comes from "
                           "--passcode-file or the environment variable RWATCH_PASSCODE."),
            QStringLiteral("call") },
        { QStringLiteral("filter"),
            QStringLiteral("Asks APRS-IS for <filter>, for example r/51.5/-0.1/100 (within 100 km "
                           "of a point); repeated filters are joined."),
            QStringLiteral("filter") },
        { QStringLiteral("passcode-file"),
            QStringLiteral("Reads the APRS-IS passcode from the first line of <file>."),
            QStringLiteral("file") },
        { QStringLiteral("kiss"),
            QStringLiteral("Listens to a KISS TNC over TCP at <host:port> (repeatable; direwolf "
                           "serves port 8001)."),
            QStringLiteral("host:port") },
        { QStringLiteral("kiss-serial"),
            QStringLiteral("Listens to a KISS TNC on the serial line <device>, at <baud> bits per "
                           "second (9600 unless given; repeatable)."),
            QStringLiteral("device[:baud]") },
    });
}

// Addresses are appended to what options already holds, and those accepted before a problem stay
// in it. The caller should therefore pass fresh options and drop them when a text is returned.
QString readLiveFeedOptions(const QCommandLineParser& parser,
    const QProcessEnvironment& environment, LiveFeedOptions& options)
{
    for (const QString& value : parser.values(QStringLiteral("aprs-is"))) {
        const auto parsed = parseHostPort(bytesOf(value));
        if (!parsed.ok())
            return QStringLiteral("--aprs-is %1: %2").arg(value, textOf(parsed.error));
        options.aprsIsServers.push_back(parsed.address);
    }
    for (const QString& value : parser.values(QStringLiteral("kiss"))) {
        const auto parsed = parseHostPort(bytesOf(value));
        if (!parsed.ok())
            return QStringLiteral("--kiss %1: %2").arg(value, textOf(parsed.error));
        options.kissServers.push_back(parsed.address);
    }
    for (const QString& value : parser.values(QStringLiteral("kiss-serial"))) {
        // The default baud rate applies to a device given without one.
        const auto parsed = parseSerialDevice(bytesOf(value), kDefaultBaud);
        if (!parsed.ok())
            return QStringLiteral("--kiss-serial %1: %2").arg(value, textOf(parsed.error));
        options.kissDevices.push_back(parsed.address);
    }

    const bool aprsIs = !options.aprsIsServers.empty();
    // A login option without a server is refused rather than ignored: "--kiss localhost:8001
    // --filter r/51.5/-0.1/100" gives "--filter is only for --aprs-is".
    for (const char* loginOption : { "call", "filter", "passcode-file" }) {
        if (!aprsIs && parser.isSet(QLatin1String(loginOption)))
            return QStringLiteral("--%1 is only for --aprs-is").arg(QLatin1String(loginOption));
    }
    // With KISS sources alone, or no source at all, the login and passcode source stay as the
    // caller set them and the environment is not looked at.
    if (!aprsIs)
        return {};

    if (!parser.isSet(QStringLiteral("call")))
        return QStringLiteral("--aprs-is needs --call with your call sign");
    // The last --call wins when it is repeated, and last() needs the isSet check above because it
    // must not be called on an empty list. Upper case comes before the check, so "n0call-7" is
    // checked, stored and shown in messages as "N0CALL-7".
    const QString call = parser.values(QStringLiteral("call")).last().toUpper();
    if (const std::string problem = aprsIsCallProblem(bytesOf(call)); !problem.empty())
        return QStringLiteral("--call %1: %2").arg(call, textOf(problem));
    options.login.call = bytesOf(call);

    const QStringList filters = parser.values(QStringLiteral("filter"));
    if (!filters.isEmpty()) {
        // Joined before the check, so the limits apply to the text as a whole: "r/51.5/-0.1/100"
        // and "t/m" become "r/51.5/-0.1/100 t/m".
        const QString filter = filters.join(QLatin1Char(' '));
        if (const std::string problem = aprsIsFilterProblem(bytesOf(filter)); !problem.empty())
            return QStringLiteral("--filter %1: %2").arg(filter, textOf(problem));
        options.login.filter = bytesOf(filter);
    }

    // Receive-only is the starting point, replaced below only by a passcode that passed its check.
    options.login.passcode = "-1";
    options.passcodeSource = PasscodeSource::None;
    // The file goes before the environment, and a problem with it ends the reading: a bad file
    // does not fall back to RWATCH_PASSCODE. A variable that is unset or holds only spaces leaves
    // the login receive-only.
    if (parser.isSet(QStringLiteral("passcode-file"))) {
        std::string passcode;
        const QString path = parser.value(QStringLiteral("passcode-file"));
        if (const QString problem = readPasscodeFile(path, passcode); !problem.isEmpty())
            return problem;
        options.login.passcode = passcode;
        options.passcodeSource = PasscodeSource::File;
    } else if (const QString fromEnvironment
               = environment.value(QLatin1String(kPasscodeVariable)).trimmed();
               !fromEnvironment.isEmpty()) {
        const std::string passcode = bytesOf(fromEnvironment);
        // The message names the variable but not its value, which may be a mistyped secret.
        if (!aprsIsPasscodeProblem(passcode).empty())
            return QStringLiteral("%1 does not hold a passcode (a number of 1 to 5 digits, or -1)")
                .arg(QLatin1String(kPasscodeVariable));
        options.login.passcode = passcode;
        options.passcodeSource = PasscodeSource::Environment;
    }
    return {};
}

} // namespace relaywatch
