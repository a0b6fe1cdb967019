#pragma once

#include "app/StationListFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>

namespace relaywatch {

// The station list file over one run: where saves go, what the file holds, and what is said
// on standard error about it. A list that is there but cannot be read is never overwritten:
// the run's saves go to a file of its own beside it.
class StationListKeeper {
public:
    // listPath: rwatch.lst in the data folder. clock: names the file a run saves aside.
    StationListKeeper(QString listPath, std::function<QDateTime()> clock);

    // Start-up: removes what interrupted saves left, then reads the list (at most maxStations).
    // Reports the leftovers removed, a read that failed, and station lines not loaded.
    StationListRead load(std::size_t maxStations);

    // What the file holds, in the form a save writes it (after loading: the loaded table).
    void setSaved(QByteArray content) { m_saved = std::move(content); }
    // True when content is not what the file holds, or the last save failed.
    bool saveDue(const QByteArray& content) const { return m_lastSaveFailed || content != m_saved; }

    // Writes content to savePath. A failure is reported, a repeat of the last one reported
    // only when reportRepeats; error() then says why.
    bool save(const QByteArray& content, bool reportRepeats);

    QString savePath() const { return m_savePath; }
    // The last failed save, as reported; empty after a successful one.
    QString error() const { return m_error; }
    // When the run saves aside: that the list was left alone and where the stations are.
    QString asideNotice() const;
    // 0 when the last save put the table in the list file; 1 when it failed or went aside.
    int exitStatus() const { return m_lastSaveFailed || m_readFailed ? 1 : 0; }

private:
    QString m_listPath;
    QString m_savePath;
    std::function<QDateTime()> m_clock;
    QByteArray m_saved;
    QString m_error;
    QString m_reportedError;
    bool m_lastSaveFailed = false;
    bool m_readFailed = false;
    bool m_inPlaceReported = false;
};

} // namespace relaywatch
