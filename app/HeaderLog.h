#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <string>

namespace relaywatch {

// The header log "rwatch.log" in the data folder: one line per call, appended with the file
// opened and closed around it. A log that cannot be written never stops the caller; the first
// failure of a run is reported on standard error.
class HeaderLog {
public:
    using Clock = std::function<QDateTime()>;

    // folder: where the log is kept. clock: the time stamp source. locale: the time stamps'
    // format (tests choose one).
    explicit HeaderLog(QString folder, Clock clock = &QDateTime::currentDateTime,
        QLocale locale = QLocale::system());

    // Appends "time|kind|callsign|header|" and CR LF. Texts are written as the bytes they hold.
    // Returns false when the line could not be written.
    bool append(const std::string& kind, const std::string& callsign, const std::string& header);

    QString path() const { return m_path; }

    // when as a general date of locale: its short date with the year in four digits, then its
    // long time of day (seconds included) without the time zone.
    static QString generalDate(const QDateTime& when, const QLocale& locale);

private:
    QString m_path;
    Clock m_clock;
    QLocale m_locale;
    bool m_failureReported = false;
};

} // namespace relaywatch
