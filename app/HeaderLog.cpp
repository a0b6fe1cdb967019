#include "app/HeaderLog.h"

#include <QDir>
#include <QFile>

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

HeaderLog::HeaderLog(const QString& folder)
    : m_path(QDir(folder).filePath(QStringLiteral("rwatch.log")))
{
}

std::string HeaderLog::path() const
{
    return QDir::toNativeSeparators(m_path).toLocal8Bit().toStdString();
}

QString HeaderLog::generalDate(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.date(), withFullYear(locale.dateFormat(QLocale::ShortFormat)))
        + QLatin1Char(' ')
        + locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

bool HeaderLog::append(const std::string& line, std::string& error)
{
    QFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append)
        && file.write(line.data(), static_cast<qint64>(line.size()))
            == static_cast<qint64>(line.size())
        && file.flush();
    if (!written)
        error = file.errorString().toLocal8Bit().toStdString();
    return written;
}

} // namespace relaywatch
