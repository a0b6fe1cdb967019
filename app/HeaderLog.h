#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <string>

namespace relaywatch {

// The header log "rwatch.log" in the application folder: one line per call, appended with the
// file opened and closed around it. A log that cannot be written never stops the caller; the
// first failure of a run is reported on standard error.
class HeaderLog {
public:
    using Clock = std::function<QDateTime()>;

    // folder: the application folder. clock: the time stamp source (tests replace it).
    explicit HeaderLog(QString folder, Clock clock = &QDateTime::currentDateTime);

    // Appends "time|kind|callsign|header|" and CR LF. Texts are written as the bytes they hold.
    // Returns false when the line could not be written.
    bool append(const std::string& kind, const std::string& callsign, const std::string& header);

    QString path() const { return m_path; }

private:
    QString m_path;
    Clock m_clock;
    bool m_failureReported = false;
};

} // namespace relaywatch
