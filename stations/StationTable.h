#pragma once

#include "stations/CallsignIndex.h"
#include "stations/ExcludedHop.h"
#include "stations/RelayNameIndex.h"
#include "stations/RelayNameIntern.h"
#include "stations/StationEntry.h"
#include "stations/StationReports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace relaywatch {

// The fixed table of 3001 station slots and the relays each station used.
//
// Every answer is the one a scan of the slots from index 0 upward gives: the lowest used slot
// with an equal call sign, the lowest free slot. An index by call sign and a set of free slots
// are kept beside the slots so that a beacon costs no scan, and each used slot's relay names
// beside its relay list so that merging costs no scan of the list.
class StationTable {
public:
    static constexpr std::int16_t kSlotCount = 3001;
    // The most relays kept for one station. A station heard through every IGate and digipeater
    // of a busy area over years gathers a few hundred; a feed of made-up names would otherwise
    // grow one list without end. A list also stops growing once it holds kMaxRelayListBytes.
    static constexpr std::size_t kMaxRelays = 2000;
    static constexpr std::size_t kMaxRelayListBytes = 32 * 1024;

    StationTable();
    StationTable(const StationTable&) = delete;
    StationTable& operator=(const StationTable&) = delete;

    // REQUIRES: 0 <= index < kSlotCount.
    const StationEntry& slot(std::int16_t index) const { return m_slots[index]; }

    // Records one admitted beacon. callsign is taken exactly as delivered; header comes back
    // cleaned (see mergePath). A station new to the table is stored with its call sign trimmed
    // and reported through reports ("Added" log line, then the status text); a known station
    // merges silently. When the table is full a new station is dropped without a word. A station
    // whose relay list is full keeps it as it is; the first beacon that finds it so is reported
    // (relayListFull), once per station. Gives the slot that took the beacon, or -1 when a full
    // table dropped it.
    std::int16_t recordBeacon(
        const std::string& callsign, std::string& header, StationReports& reports);

    // The lowest free slot index, or -1 when all slots are used.
    std::int16_t findFreeSlot() const;

    // The lowest used slot whose call sign equals callsign exactly, or -1.
    std::int16_t findStation(std::string_view callsign) const;

    // Cleans header in place (every "*" removed; cut one character before the first "Port=")
    // and appends "element," for each element after the first that is not empty, not excluded
    // (isExcludedHop) and not yet one of the names of the slot's relay list. Names are compared
    // whole: "RLY2" is new beside "XRLY2," and "N1ABC" beside "KN1ABC,"; the list's last name
    // counts also without its final comma. Nothing is appended to a list that holds
    // kMaxRelays names or kMaxRelayListBytes. REQUIRES: index names a used slot.
    void mergePath(std::string& header, std::int16_t index);

    // Frees the lowest used slot whose call sign equals key exactly. False when none matched.
    bool deleteStation(std::string_view key);
    // Frees every used slot.
    void deleteAll();

    // Marks slot index used with the given texts, as loading the list file does: no search for
    // a free slot and no comparison of call signs. A list longer than the bound is kept whole,
    // and grows no further. REQUIRES: 0 <= index < kSlotCount.
    void fillSlot(std::int16_t index, std::string callsign, std::string relays);

    // How many slots are used.
    int usedCount() const { return kSlotCount - static_cast<int>(m_freeSlots.size()); }

private:
    void markUsed(std::int16_t index, std::string callsign);
    void markFree(std::int16_t index);

    std::array<StationEntry, kSlotCount> m_slots;
    CallsignIndex m_usedByCallsign { m_slots.data(), m_slots.size() };
    std::set<std::int16_t> m_freeSlots;
    // In step with each used slot's relays; emptied when the slot is freed or refilled.
    std::array<RelayNameIndex, kSlotCount> m_relayNames;
    // The ids of m_relayNames' bitsets; forgotten only when no slot is used.
    RelayNameIntern m_intern;
    // Names in each used slot's relay list, for the bound.
    std::array<std::size_t, kSlotCount> m_relayCounts {};
    // A merge found the slot's list full / that was reported. Reset when the slot is refilled.
    std::array<bool, kSlotCount> m_relaysFull {};
    std::array<bool, kSlotCount> m_fullReported {};
};

} // namespace relaywatch
