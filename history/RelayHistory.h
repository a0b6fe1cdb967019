#pragma once

#include "history/BeaconBatch.h"
#include "history/HeaderFacts.h"
#include "history/HistoryRecords.h"
#include "history/HistoryStore.h"
#include "history/TextIdIndex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// Per station and relay: packets, first and last heard, heard on the air or through the
// internet, the TNC port; per station: packets, first and last heard, heard direct, the last
// path and the last known position. Fed with the beacons the station table takes.
//
// Everything is aggregated in memory; flush() hands what changed since the last flush to the
// store (the caller calls it at least every second, so a crash loses at most that much), in
// batches of about kBatchBytes of stations, each one transaction, so that the rows packed for
// the store never take much memory at once. A store that writes on a thread of its own and is
// still busy with the last batch gets the rest when the caller calls continueFlush() after it
// is done: flush() never waits for the disk. When the stored history outgrows its bound, the
// relay entries heard longest ago are folded into their station's totals. A store that fails is
// reported once and let go: the history then goes on in memory only, and nothing else is
// affected.
class RelayHistory {
public:
    // Takes a one-line notice for the user (a store that failed, the bound reached).
    using Notice = std::function<void(const std::string&)>;

    static constexpr std::uint64_t kDefaultMaxBytes = 100ull * 1024 * 1024;
    // About how many bytes of stations one batch for the store packs.
    static constexpr std::size_t kBatchBytes = 256 * 1024;

    RelayHistory();
    ~RelayHistory();
    RelayHistory(const RelayHistory&) = delete;
    RelayHistory& operator=(const RelayHistory&) = delete;

    // Reads what store holds (replacing what is in memory) and writes to it from now on.
    // A store that cannot be read is reported and not used. notice may be empty.
    void attachStore(std::unique_ptr<HistoryStore> store, Notice notice);

    // True while a store takes the history.
    bool saving() const { return m_store != nullptr; }

    // The bytes the stored history may take before its oldest detail is folded away.
    void setMaxBytes(std::uint64_t maxBytes) { m_maxBytes = maxBytes; }
    std::uint64_t maxBytes() const { return m_maxBytes; }

    // Records one beacon the station table took: callsign as the table stores it, header as
    // the host delivered it, now the time it came.
    void recordBeacon(std::string_view callsign, std::string_view header, UtcSeconds now);
    // The same, with the header as the table cleaned it as well (StationTable::mergePath), so
    // that it is not cleaned a second time.
    void recordBeacon(std::string_view callsign, std::string_view header, std::string_view cleaned,
        UtcSeconds now);
    // The same for a beacon the table took into slot (StationTable::recordBeacon): history
    // remembers which of its stations each slot last held, so that the next beacon there finds
    // it without a lookup by call sign.
    void recordBeacon(int slot, std::string_view callsign, std::string_view header,
        std::string_view cleaned, UtcSeconds now);

    // The same for each beacon of batch, in its order, with the same result. Faster than one by
    // one: a beacon is read, its station found and its relays' counts looked up a few beacons
    // before it is counted, so that the cache misses of several beacons overlap.
    void recordBeacons(const BeaconBatch& batch);

    // The position the caller knows for a station with history; ignored for any other.
    void setPosition(std::string_view callsign, const KnownPosition& position);

    // Forget a station, or every station, as the table's Delete and Delete All do.
    void deleteStation(std::string_view callsign);
    void deleteAll();

    // Writes what changed since the last flush, then keeps the store within its bound. A store
    // still busy with the last batch takes the rest from continueFlush().
    void flush();

    // Flushes and waits until the store has written everything, as at close.
    void flushAndWait();

    // True while the last flush has batches left that a busy store did not take yet;
    // continueFlush() hands over the next of them once the store is done with the last.
    bool flushUnfinished() const { return m_roundOpen; }
    void continueFlush();

    // A station's history, or nullptr when it has none.
    const StationHistory* station(std::string_view callsign) const;
    // The name of a relay id found in a RelayUse.
    const std::string& relayName(std::uint32_t relay) const { return m_relayNames[relay]; }
    std::size_t stationCount() const { return m_stationIndex.size(); }

    // Calls visit(const StationHistory&) for each station, in no particular order.
    template <typename Visit> void forEachStation(Visit&& visit) const
    {
        for (const auto& entry : m_entries) {
            if (entry)
                visit(entry->history);
        }
    }

private:
    struct Entry {
        // The id its rows are stored under; its place in m_entries.
        std::uint32_t id = 0;
        std::uint32_t place = 0;
        StationHistory history;
        bool dirty = false;
        // history.relays by relay id: an open-addressing table, a power of two in size and at
        // most three quarters full, of index % kIndexSpan + 1 (0 for an empty slot). A lookup
        // reads one slot and the use it names, which the caller is about to count anyway; in
        // a station with more uses than kIndexSpan a slot names every kIndexSpan-th of them.
        std::vector<std::uint16_t> lookup;
        static constexpr std::size_t kIndexSpan = 65535;

        // Where relay's lookup starts.
        std::size_t home(std::uint32_t relay) const;
        // The index of relay in history.relays, or -1.
        std::int64_t find(std::uint32_t relay) const;
        void add(const RelayUse& use);
        // Rebuilds lookup from history.relays.
        void reindex();
    };
    Entry* findEntry(std::string_view callsign, std::uint64_t hash) const;
    Entry& addEntry(Entry entry, std::uint64_t hash);
    std::uint32_t relayId(std::string_view name);
    void releaseRelay(std::uint32_t relay);
    // Forgets relay's name, which no station uses, here and in the store.
    void forgetRelayName(std::uint32_t relay);
    void markDirty(Entry& entry);
    void forget(Entry& entry);
    void fail();
    void foldOldest(std::uint64_t usedBytes);
    void clearPending();
    // The station of callsign, added when it is new.
    Entry& entryFor(std::string_view callsign, UtcSeconds now);
    // The same through the station slot last held (slot < 0: none known).
    Entry& entryInSlot(int slot, std::string_view callsign, UtcSeconds now);
    // recordBeacon once m_facts are read.
    void recordOne(int slot, std::string_view callsign, std::string_view header, UtcSeconds now);
    // The next batch of the round (up to kBatchBytes of its stations), which owns its rows;
    // clears their marks.
    HistoryBatch takeBatch();
    // Makes every station changed so far part of the round.
    void beginRound();
    // Hands the round's batches to the store while it takes them, then keeps it within its
    // bound.
    void writeRound();
    // True when there is no store or it failed (reported and let go).
    bool storeFailed();
    static constexpr int kFoldsAFlush = 4;

    // Stations by place; an empty place is free for the next new station.
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::uint32_t> m_freePlaces;
    TextIdIndex m_stationIndex; // call sign to place
    TextIdIndex m_relayIndex; // relay name to id
    // By relay id; a name no station uses any more is emptied.
    std::vector<std::string> m_relayNames;
    std::vector<std::uint32_t> m_relayUsers;
    std::uint32_t m_nextStationId = 1;

    // Changed since the last flush; the first m_roundLeft of them belong to the flush under
    // way (m_roundOpen), the others came after it began.
    std::vector<Entry*> m_dirtyStations;
    std::size_t m_roundLeft = 0;
    bool m_roundOpen = false;
    bool m_removeAll = false;
    std::vector<std::uint32_t> m_removedStations;
    std::vector<std::uint32_t> m_newRelayNames;
    std::vector<std::uint32_t> m_removedRelayNames;
    bool m_shrunk = false;

    std::unique_ptr<HistoryStore> m_store;
    Notice m_notice;
    std::uint64_t m_maxBytes = kDefaultMaxBytes;
    bool m_boundNoticeGiven = false;

    // A beacon on its way to be counted (a batch's, or one recorded on its own): the station its
    // slot held when it was fetched, what its header says, its relays, and its station.
    struct Ahead {
        const Entry* slotHeld = nullptr;
        Entry* entry = nullptr;
        int slot = -1;
        std::string_view callsign;
        std::string_view header;
        UtcSeconds now = 0;
        HeardVia via = HeardVia::Unknown;
        int port = 0;
        bool direct = false;
        std::vector<std::uint32_t> relays;
    };
    // ahead takes a beacon and what m_facts say of it, its relays named.
    void takeFacts(
        int slot, std::string_view callsign, std::string_view header, UtcSeconds now, Ahead& ahead);
    void readAhead(const BeaconBatch::Beacon& beacon, Ahead& ahead);
    void findAhead(Ahead& ahead);
    void countAhead(Ahead& ahead);
    std::vector<Ahead> m_ahead;

    // Reused for every beacon.
    std::string m_cleaned;
    HeaderFacts m_facts;
    Ahead m_one; // a beacon recorded on its own
    // By the table's slot: the station that slot last held here, or nullptr.
    std::vector<Entry*> m_bySlot;
};

} // namespace relaywatch
