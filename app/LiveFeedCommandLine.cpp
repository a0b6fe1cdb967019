#include "app/LiveFeedCommandLine.h"

#include "feeds/FeedChecks.h"

#include <QCommandLineParser>

namespace relaywatch {

namespace {

std::string bytesOf(const QString& text)
{
    return text.toLocal8Bit().toStdString();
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

QString readLiveFeedOptions(const QCommandLineParser& parser,
    const QProcessEnvironment& environment, LiveFeedOptions& options)
{
    for (const QString& value : parser.values(QStringLiteral("aprs-is"))) {
        HostPort server;
        if (const QString problem = checkHostPort(QStringLiteral("--aprs-is"), value, server);
            !problem.isEmpty())
            return problem;
        options.aprsIsServers.push_back(server);
    }
    for (const QString& value : parser.values(QStringLiteral("kiss"))) {
        HostPort server;
        if (const QString problem = checkHostPort(QStringLiteral("--kiss"), value, server);
            !problem.isEmpty())
            return problem;
        options.kissServers.push_back(server);
    }
    for (const QString& value : parser.values(QStringLiteral("kiss-serial"))) {
        SerialDevice device;
        if (const QString problem
            = checkSerialDevice(QStringLiteral("--kiss-serial"), value, device);
            !problem.isEmpty())
            return problem;
        options.kissDevices.push_back(device);
    }

    const bool aprsIs = !options.aprsIsServers.empty();
    for (const char* loginOption : { "call", "filter", "passcode-file" }) {
        if (!aprsIs && parser.isSet(QLatin1String(loginOption)))
            return QStringLiteral("--%1 is only for --aprs-is").arg(QLatin1String(loginOption));
    }
    if (!aprsIs)
        return {};

    if (!parser.isSet(QStringLiteral("call")))
        return QStringLiteral("--aprs-is needs --call with your call sign");
    if (const QString problem = checkCall(QStringLiteral("--call"),
            parser.values(QStringLiteral("call")).last(), options.login.call);
        !problem.isEmpty())
        return problem;

    const QStringList filters = parser.values(QStringLiteral("filter"));
    if (!filters.isEmpty()) {
        if (const QString problem = checkFilter(
                QStringLiteral("--filter"), filters.join(QLatin1Char(' ')), options.login.filter);
            !problem.isEmpty())
            return problem;
    }

    options.login.passcode = "-1";
    options.passcodeSource = PasscodeSource::None;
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
        if (!aprsIsPasscodeProblem(passcode).empty())
            return QStringLiteral("%1 does not hold a passcode (a number of 1 to 5 digits, or -1)")
                .arg(QLatin1String(kPasscodeVariable));
        options.login.passcode = passcode;
        options.passcodeSource = PasscodeSource::Environment;
    }
    return {};
}

} // namespace relaywatch
