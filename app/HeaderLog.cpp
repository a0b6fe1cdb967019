#include "app/HeaderLog.h"

#include "app/StandardError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace relaywatch {

namespace {

// A date format with a two-digit year ("yy" alone) widened to four digits: the log is kept for
// years, and the host platform's general date shows the whole year.
QString withFullYear(const QString& format)
{
    QString widened;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            widened += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        widened += !quoted && c == QLatin1Char('y') && run == 2 ? QStringLiteral("yyyy")
                                                                : format.mid(i, run);
        i += run;
    }
    return widened;
}

// A time format without its time-zone field ("t", wherever the locale puts it, and brackets
// left empty around it).
QString withoutTimeZone(const QString& format)
{
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        kept += c;
    }
    kept.remove(QStringLiteral("()"));
    return kept.trimmed();
}

} // namespace

HeaderLog::HeaderLog(QString folder, Clock clock, QLocale locale)
    : m_path(QDir(folder).filePath(QStringLiteral("rwatch.log")))
    , m_clock(std::move(clock))
    , m_locale(std::move(locale))
{
}

QString HeaderLog::generalDate(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.date(), withFullYear(locale.dateFormat(QLocale::ShortFormat)))
        + QLatin1Char(' ')
        + locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

bool HeaderLog::append(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    QByteArray line = generalDate(m_clock(), m_locale).toLocal8Bit();
    for (const std::string* field : { &kind, &callsign, &header }) {
        line += '|';
        line.append(field->data(), static_cast<qsizetype>(field->size()));
    }
    line += "|\r\n";

    QFile file(m_path);
    // Opening a FIFO for writing waits for a reader: only a regular file (or none yet) is used.
    const QFileInfo info(m_path);
    const bool regular = !info.exists() || info.isFile();
    const bool written = regular && file.open(QIODevice::WriteOnly | QIODevice::Append)
        && file.write(line) == line.size() && file.flush();
    if (!written && !m_failureReported) {
        m_failureReported = true;
        reportError(QStringLiteral("cannot write the header log %1: %2")
                        .arg(QDir::toNativeSeparators(m_path),
                            regular ? file.errorString() : QStringLiteral("not a regular file")));
    }
    return written;
}

} // namespace relaywatch
