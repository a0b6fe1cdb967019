#include "HeaderLog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdio>

namespace relaywatch {

HeaderLog::HeaderLog(QString folder, Clock clock)
    : m_path(QDir(folder).filePath(QStringLiteral("rwatch.log")))
    , m_clock(std::move(clock))
{
}

bool HeaderLog::append(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    const QByteArray stamp
        = QLocale::system().toString(m_clock(), QLocale::ShortFormat).toLocal8Bit();
    QByteArray line = stamp;
    for (const std::string* field : { &kind, &callsign, &header }) {
        line += '|';
        line.append(field->data(), static_cast<qsizetype>(field->size()));
    }
    line += "|\r\n";

    QFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append)
        && file.write(line) == line.size() && file.flush();
    if (!written && !m_failureReported) {
        m_failureReported = true;
        std::fprintf(stderr, "rwatch: cannot write the header log %s: %s\n",
            qPrintable(QDir::toNativeSeparators(m_path)), qPrintable(file.errorString()));
    }
    return written;
}

} // namespace relaywatch
