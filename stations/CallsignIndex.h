#pragma once

#include "stations/ShortKey.h"
#include "stations/StationEntry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// The used slots of a station table by call sign: for each call sign the lowest used slot
// that carries it and how many do. Open addressing; an entry holds a call sign of up to
// kShortKeyMax bytes itself, so a lookup of one reads no slot; a longer one is compared with
// the slot's text.
class CallsignIndex {
public:
    // slots is the table's array of slotCount entries; it must outlive the index.
    CallsignIndex(const StationEntry* slots, std::size_t slotCount);

    // The lowest used slot whose call sign equals callsign exactly, or -1.
    std::int16_t find(std::string_view callsign) const;

    // Slot index has just become used. REQUIRES: it is not in the index.
    void add(std::int16_t index);
    // Slot index is about to be freed. REQUIRES: it was added and its call sign is unchanged.
    void remove(std::int16_t index);

private:
    struct Entry {
        // A short call sign's words; for a longer one low is its hash and high is unused.
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::uint32_t length = 0; // bytes of the call sign
        std::int16_t lowest = -1; // -1 marks a free entry
        std::uint16_t count = 0;
    };

    // The form an entry holds callsign in, and the hash its place comes from.
    static Entry entryOf(std::string_view callsign, std::uint64_t& hash);
    // The entry of callsign, or of the free place where it would go.
    std::size_t locate(std::string_view callsign, const Entry& key, std::uint64_t hash) const;
    std::size_t homeOf(std::uint64_t hash) const { return hash >> m_shift; }

    const StationEntry* const m_slots;
    const std::size_t m_slotCount;
    std::vector<Entry> m_entries; // a power of two, at least twice the slots
    int m_shift = 0; // takes a place from the high bits of a hash
};

} // namespace relaywatch
