#pragma once

#include "StationEntry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// The used slots of a station table by call sign: for each call sign the lowest used slot
// that carries it and how many do. Open addressing over the slots' own call-sign texts, so a
// lookup reads one small entry and the slot it names.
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
        std::uint32_t tag = 0; // high bits of the call sign's hash
        std::int16_t lowest = -1; // -1 marks a free entry
        std::uint16_t count = 0;
    };

    // The entry of callsign, or of the free place where it would go.
    std::size_t locate(std::string_view callsign, std::uint64_t hash) const;

    const StationEntry* const m_slots;
    const std::size_t m_slotCount;
    std::vector<Entry> m_entries; // a power of two, at least twice the slots
};

} // namespace relaywatch
