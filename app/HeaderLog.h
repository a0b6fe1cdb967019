#pragma once

#include "addon/HeaderLogAppender.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string>

namespace relaywatch {

// The header log "rwatch.log" in the data folder on this machine's disk: each line appended
// with the file opened and closed around it.
class HeaderLog : public HeaderLogAppender {
public:
    // folder: where the log is kept.
    explicit HeaderLog(const QString& folder);

    std::string path() const override;
    bool append(const std::string& line, std::string& error) override;

    QString filePath() const { return m_path; }

    // when as a general date of locale: its short date with the year in four digits, then its
    // long time of day (seconds included) without the time zone.
    static QString generalDate(const QDateTime& when, const QLocale& locale);

private:
    QString m_path;
};

} // namespace relaywatch
