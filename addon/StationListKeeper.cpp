/*
 * Decides which file the run's saves go to and keeps a copy of what that file last took. Loading
 * has to come first, since a failed read moves the save path to a file beside the list before
 * anything is written. Each save then updates the kept content, the failure flag and the error
 * texts, from which the header's saveDue and exitStatus answer.
 */
#include "addon/StationListKeeper.h"

#include <utility>

namespace relaywatch {

// m_savePath is copied from m_listPath, so m_listPath must stay declared before it: members are
// initialised in declaration order.
StationListKeeper::StationListKeeper(
    StationListStore& store, AddonClock& clock, ErrorReporter& errors)
    : m_store(store)
    , m_clock(clock)
    , m_errors(errors)
    , m_listPath(store.listPath())
    , m_savePath(m_listPath)
{
}

ListStoreRead StationListKeeper::load(std::size_t maxStations)
{
    for (const std::string& leftover : m_store.removeInterruptedSaves(m_listPath))
        m_errors.report("removed " + leftover + ", left by an interrupted save");

    ListStoreRead read = m_store.read(m_listPath, maxStations);
    if (!read.notice.empty())
        m_errors.report(read.notice);
    if (read.outcome == ListStoreRead::Outcome::Failed) {
        // What the unread file holds must survive this run.
        m_readFailed = true;
        m_savePath = m_store.unsavedPath(m_listPath, m_clock.now());
        m_errors.report("cannot read the station list " + m_listPath + ": " + read.error
            + "; starting with an empty list. " + m_listPath
            + " is left as it is; this run saves its stations to " + m_savePath);
    } else if (read.linesNotLoaded > 0) {
        m_errors.report("the station list " + m_listPath + " has "
            + std::to_string(read.linesNotLoaded) + " more station lines than the table's "
            + std::to_string(maxStations)
            + " slots: they were not loaded, and the next save drops them");
    }
    return read;
}

bool StationListKeeper::save(std::string content, bool reportRepeats)
{
    const ListStoreSave result = m_store.save(m_savePath, content);
    m_lastSaveFailed = !result.saved;
    if (result.saved) {
        // Moved only after the store has used it.
        m_saved = std::move(content);
        m_error.clear();
        // Forgetting the reported text lets the same failure be reported afresh once a save has
        // worked in between.
        m_reportedError.clear();
        if (result.inPlace && !m_inPlaceReported) {
            m_inPlaceReported = true;
            m_errors.report("the folder of " + m_savePath
                + " takes no new files: the station list is written over in place");
        }
        return true;
    }
    m_error = "cannot save the station list " + m_savePath + ": " + result.error;
    // With reportRepeats false, a disk that stays full gives one report however often the save is
    // retried, while a different reason is reported at once.
    if (reportRepeats || m_error != m_reportedError)
        m_errors.report(m_error);
    m_reportedError = m_error;
    return false;
}

std::string StationListKeeper::asideNotice() const
{
    if (!m_readFailed)
        return {};
    return m_listPath
        + " could not be read at start-up and is left as it is; the stations of "
          "this run are saved in "
        + m_savePath;
}

} // namespace relaywatch
