/*
 * Decides which file a run's saves go to and what is said about it on standard error. load belongs
 * before the first save: a failed read turns m_savePath to another file for the rest of the run.
 * save then writes there and keeps the state that saveDue, error and exitStatus answer from.
 */
#include "app/StationListKeeper.h"

#include "app/StandardError.h"

#include <QDir>

namespace relaywatch {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// m_savePath copies the member because the parameter has been moved from by then; m_listPath must
// stay declared first.
StationListKeeper::StationListKeeper(QString listPath, std::function<QDateTime()> clock)
    : m_listPath(std::move(listPath))
    , m_savePath(m_listPath)
    , m_clock(std::move(clock))
{
}

StationListRead StationListKeeper::load(std::size_t maxStations)
{
    const StationListFile file(m_listPath);
    for (const QString& leftover : file.removeInterruptedSaves())
        reportError(
            QStringLiteral("removed %1, left by an interrupted save").arg(native(leftover)));

    StationListRead read = file.read(maxStations);
    if (!read.notice.isEmpty())
        reportError(read.notice);
    if (read.outcome == StationListRead::Outcome::Failed) {
        // What the unread file holds must survive this run.
        m_readFailed = true;
        // Chosen once, so that later saves replace this same file instead of leaving a new one
        // each time.
        m_savePath = StationListFile::unsavedPath(m_listPath, m_clock());
        reportError(QStringLiteral("cannot read the station list %1: %2; starting with an empty "
                                   "list. %1 is left as it is; this run saves its stations to %3")
                        .arg(native(m_listPath), read.error, native(m_savePath)));
    } else if (read.linesNotLoaded > 0) {
        // With maxStations 100 and 103 station lines, linesNotLoaded is 3. This is no failed read:
        // m_savePath stays the list itself.
        reportError(QStringLiteral("the station list %1 has %2 more station lines than the "
                                   "table's %3 slots: they were not loaded, and the next save "
                                   "drops them")
                        .arg(native(m_listPath))
                        .arg(read.linesNotLoaded)
                        .arg(maxStations));
    }
    return read;
}

bool StationListKeeper::save(const QByteArray& content, bool reportRepeats)
{
    const StationListSave result = StationListFile(m_savePath).save(content);
    // A save whose folder could not be synced also counts as failed, so saveDue stays true and the
    // content is written again.
    m_lastSaveFailed = !result.saved;
    if (result.saved) {
        m_saved = content;
        m_error.clear();
        // Forgotten on success, so the same failure coming back later is reported anew.
        m_reportedError.clear();
        if (result.inPlace && !m_inPlaceReported) {
            m_inPlaceReported = true;
            reportError(QStringLiteral("the folder of %1 takes no new files: the station list "
                                       "is written over in place")
                            .arg(native(m_savePath)));
        }
        return true;
    }
    m_error = QStringLiteral("cannot save the station list %1: %2")
                  .arg(native(m_savePath), result.error);
    // The whole text is compared: the same reason twice is said once, but a new reason is reported
    // even without reportRepeats.
    if (reportRepeats || m_error != m_reportedError)
        reportError(m_error);
    m_reportedError = m_error;
    return false;
}

QString StationListKeeper::asideNotice() const
{
    if (!m_readFailed)
        return {};
    return QStringLiteral("%1 could not be read at start-up and is left as it is; the stations "
                          "of this run are saved in %2")
        .arg(native(m_listPath), native(m_savePath));
}

} // namespace relaywatch
