#pragma once

#include "history/HistoryRecords.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace relaywatch {

// A station as stored: its history and the id its rows are kept under.
struct StoredStation {
    std::uint32_t id = 0;
    StationHistory history;
};

// What a store holds, read at start.
struct HistoryContents {
    // Relay names by id; ids without a name are absent.
    std::vector<std::pair<std::uint32_t, std::string>> relayNames;
    std::vector<StoredStation> stations;
};

// One station's row as a batch carries it: the station without its relay list, and the list
// packed (packRelays). The batch owns it, so a store may write it while the history goes on.
struct StationRow {
    std::uint32_t id = 0;
    StationHistory station;
    std::string relays;
};

// One batch of changes, written as one transaction, in this order: everything removed,
// stations removed, new relay names, station rows (each with all its relays), relay names
// removed.
struct HistoryBatch {
    bool removeAll = false;
    std::vector<std::uint32_t> removedStations;
    std::vector<std::pair<std::uint32_t, std::string>> newRelayNames;
    std::vector<StationRow> stations;
    // Names no station uses any more.
    std::vector<std::uint32_t> removedRelayNames;
    // Relay detail was folded away: the store may give the freed room back.
    bool shrunk = false;
    // More batches of the same flush follow at once: the store need not wait for the disk
    // before it commits the last of them.
    bool more = false;

    bool empty() const
    {
        return !removeAll && removedStations.empty() && newRelayNames.empty() && stations.empty()
            && removedRelayNames.empty();
    }
};

// Where history is kept between runs. A store that fails says why once (problem()) and takes
// nothing more; the history in memory goes on without it.
class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // Reads what is stored. False when it cannot (problem() says why).
    virtual bool load(HistoryContents& contents) = 0;

    // Writes batch as one transaction: all of it or, on failure, none of it.
    virtual bool write(HistoryBatch batch) = 0;

    // The bytes the stored history takes (not counting space free for reuse).
    virtual std::uint64_t usedBytes() = 0;

    // Why the store failed, in words for the user; empty while it works.
    virtual std::string problem() const = 0;

    // True while an earlier batch is still being written, so that write() would wait for it:
    // the caller keeps its changes and hands them over at its next flush. A store that writes
    // before write() returns is never busy.
    virtual bool busy() const { return false; }

    // Returns once every batch given to write() is written (or has failed).
    virtual void settle() { }
};

} // namespace relaywatch
