/*
 * Puts a QString front on the std::string parsers and validators and builds the message the user
 * sees. A value is converted by bytesOf, judged, and on failure worded by problemOf. The output
 * argument is written only on success, so a refused value leaves the caller's earlier one in
 * place. readPasscodeFile words its own messages, which name the path alone.
 */
#include "feeds/FeedChecks.h"

#include <QFile>
#include <QFileInfo>

namespace relaywatch {

namespace {

// Uses the local 8-bit encoding, so text outside ASCII may yield different bytes on systems with
// different locales.
std::string bytesOf(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

QString problemOf(const QString& field, const QString& value, const std::string& problem)
{
    // Leaving out an empty value avoids a stray space before the colon.
    if (value.isEmpty())
        return QStringLiteral("%1: %2").arg(field, QString::fromStdString(problem));
    return QStringLiteral("%1 %2: %3").arg(field, value, QString::fromStdString(problem));
}

} // namespace

QString checkHostPort(const QString& field, const QString& value, HostPort& address)
{
    const auto parsed = parseHostPort(bytesOf(value));
    if (!parsed.ok())
        return problemOf(field, value, parsed.error);
    address = parsed.address;
    return {};
}

QString checkSerialDevice(const QString& field, const QString& value, SerialDevice& device)
{
    const auto parsed = parseSerialDevice(bytesOf(value), kDefaultBaud);
    if (!parsed.ok())
        return problemOf(field, value, parsed.error);
    device = parsed.address;
    return {};
}

QString checkCall(const QString& field, const QString& value, std::string& call)
{
    // Upper-cased before the check, so the same form is judged, shown in the message and stored:
    // "n0call" becomes "N0CALL".
    const QString upper = value.toUpper();
    if (const std::string problem = aprsIsCallProblem(bytesOf(upper)); !problem.empty())
        return problemOf(field, upper, problem);
    call = bytesOf(upper);
    return {};
}

QString checkFilter(const QString& field, const QString& value, std::string& filter)
{
    if (const std::string problem = aprsIsFilterProblem(bytesOf(value)); !problem.empty())
        return problemOf(field, value, problem);
    filter = bytesOf(value);
    return {};
}

// A path that does not exist passes the file type test, so that open() fails on it and supplies
// the reason.
QString readPasscodeFile(const QString& path, std::string& passcode)
{
    // A FIFO or device would block the open, or hand out anything: a secret is kept in a file.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return QStringLiteral("passcode file %1 is not a regular file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read passcode file %1: %2").arg(path, file.errorString());
    // trimmed() also drops the line's CR and LF.
    std::string read = file.readLine(256).trimmed().toStdString();
    if (read.empty())
        return QStringLiteral("passcode file %1 holds no passcode on its first line").arg(path);
    // Only whether there is a problem matters here: the validator's wording and the text read both
    // stay out of the message.
    if (!aprsIsPasscodeProblem(read).empty())
        return QStringLiteral("passcode file %1 does not hold a passcode (a number of 1 to 5 "
                              "digits, or -1) on its first line")
            .arg(path);
    passcode = std::move(read);
    return {};
}

} // namespace relaywatch
