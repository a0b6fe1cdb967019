#pragma once

#include "addon/AddonClock.h"
#include "addon/ErrorReporter.h"
#include "addon/StationListStore.h"

#include <cstddef>
#include <string>

namespace relaywatch {

// The station list file over one run: where saves go, what the file holds, and what is
// reported about it. A list that is there but cannot be read is never overwritten: the run's
// saves go to a file of its own beside it.
class StationListKeeper {
public:
    // store: rwatch.lst and its neighbours. clock: names the file a run saves aside.
    // errors: receives the reports. REQUIRES: all three outlive the keeper.
    StationListKeeper(StationListStore& store, AddonClock& clock, ErrorReporter& errors);

    // True when there is a file at rwatch.lst's place.
    bool listExists() const { return m_store.exists(m_listPath); }

    // Start-up: removes what interrupted saves left, then reads the list (at most maxStations).
    // Reports the leftovers removed, the store's notice, a read that failed, and station lines
    // not loaded.
    ListStoreRead load(std::size_t maxStations);

    // What the file holds, in the form a save writes it (after loading: the loaded table).
    void setSaved(std::string content) { m_saved = std::move(content); }
    // True when content is not what the file holds, or the last save failed.
    bool saveDue(const std::string& content) const
    {
        return m_lastSaveFailed || content != m_saved;
    }

    // Writes content to savePath. A failure is reported, a repeat of the last one reported
    // only when reportRepeats; error() then says why. A saved content is kept as what the file
    // holds (moved in, as it is the size of the list).
    bool save(std::string content, bool reportRepeats);

    const std::string& savePath() const { return m_savePath; }
    // The last failed save, as reported; empty after a successful one.
    const std::string& error() const { return m_error; }
    // When the run saves aside: that the list was left alone and where the stations are.
    std::string asideNotice() const;
    // 0 when the last save put the table in the list file; 1 when it failed or went aside.
    int exitStatus() const { return m_lastSaveFailed || m_readFailed ? 1 : 0; }

private:
    StationListStore& m_store;
    AddonClock& m_clock;
    ErrorReporter& m_errors;
    const std::string m_listPath;
    std::string m_savePath;
    std::string m_saved;
    std::string m_error;
    std::string m_reportedError;
    bool m_lastSaveFailed = false;
    bool m_readFailed = false;
    bool m_inPlaceReported = false;
};

} // namespace relaywatch
