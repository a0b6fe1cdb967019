#pragma once

#include "history/HeaderFacts.h"
#include "history/HistoryRecords.h"
#include "history/HistoryStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relaywatch {

// Per station and relay: packets, first and last heard, heard on the air or through the
// internet, the TNC port; per station: packets, first and last heard, heard direct, the last
// path and the last known position. Fed with the beacons the station table takes.
//
// Everything is aggregated in memory; flush() writes what changed since the last flush to the
// store in one transaction (the caller calls it at least every second, so a crash loses at
// most that much). When the stored history outgrows its bound, the relay entries heard longest
// ago are folded into their station's totals. A store that fails is reported once and let go:
// the history then goes on in memory only, and nothing else is affected.
class RelayHistory {
public:
    // Takes a one-line notice for the user (a store that failed, the bound reached).
    using Notice = std::function<void(const std::string&)>;

    static constexpr std::uint64_t kDefaultMaxBytes = 100ull * 1024 * 1024;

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

    // The position the caller knows for a station with history; ignored for any other.
    void setPosition(std::string_view callsign, const KnownPosition& position);

    // Forget a station, or every station, as the table's Delete and Delete All do.
    void deleteStation(std::string_view callsign);
    void deleteAll();

    // Writes what changed since the last flush, then keeps the store within its bound.
    void flush();

    // A station's history, or nullptr when it has none.
    const StationHistory* station(std::string_view callsign) const;
    // The name of a relay id found in a RelayUse.
    const std::string& relayName(std::uint32_t relay) const { return m_relayNames[relay]; }
    std::size_t stationCount() const { return m_stations.size(); }

    // Calls visit(const StationHistory&) for each station, in no particular order.
    template <typename Visit> void forEachStation(Visit&& visit) const
    {
        for (const auto& [callsign, entry] : m_stations)
            visit(entry.history);
    }

private:
    struct Entry {
        std::uint32_t id = 0;
        StationHistory history;
        bool dirty = false;
        // Once a station has more than kScanLimit relays: an open-addressing table of relay id
        // and index + 1 into history.relays (0 for an empty slot), a power of two in size. A
        // few relays are found faster by scanning them.
        struct Slot {
            std::uint32_t relay = 0;
            std::uint32_t index = 0;
        };
        std::vector<Slot> lookup;

        static constexpr std::size_t kScanLimit = 8;
        // The index of relay in history.relays, or -1.
        std::int64_t find(std::uint32_t relay) const;
        void add(const RelayUse& use);
        // Rebuilds lookup from history.relays.
        void reindex();
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
    };
    using TextMap = std::unordered_map<std::string, Entry, TextHash, std::equal_to<>>;

    std::uint32_t relayId(std::string_view name);
    void releaseRelay(std::uint32_t relay);
    void markDirty(Entry& entry);
    static void markSaved(Entry& entry);
    void forget(TextMap::iterator it);
    void fail();
    void foldOldest(std::uint64_t usedBytes);
    void clearPending();

    TextMap m_stations;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> m_relayIds;
    // By relay id; a name no station uses any more is emptied.
    std::vector<std::string> m_relayNames;
    std::vector<std::uint32_t> m_relayUsers;
    std::uint32_t m_nextStationId = 1;

    // Changed since the last flush.
    std::vector<Entry*> m_dirtyStations;
    bool m_removeAll = false;
    std::vector<std::uint32_t> m_removedStations;
    std::vector<std::uint32_t> m_newRelayNames;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_removedRelays;
    std::vector<std::uint32_t> m_removedRelayNames;

    std::unique_ptr<HistoryStore> m_store;
    Notice m_notice;
    std::uint64_t m_maxBytes = kDefaultMaxBytes;
    bool m_boundNoticeGiven = false;

    // Reused for every beacon.
    std::string m_cleaned;
    HeaderFacts m_facts;
};

} // namespace relaywatch
