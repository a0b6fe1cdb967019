/*
 * Maps a call sign to the lowest used slot carrying it, through a hash table of fixed size with
 * linear probing. Lookup, adding and removal share entryOf() to build the key and locate() to
 * reach its entry. Long call signs and deletion read the slots' texts, so a slot must keep its
 * call sign until remove() has returned.
 */
#include "stations/CallsignIndex.h"

#include "stations/ByteHash.h"

#include <bit>

namespace relaywatch {

// The size is a power of two above twice the slots, so free entries remain and probing ends. For
// 100 slots, 201 rounds up to 256 and m_shift is 64 - 8 = 56, which makes the top eight bits of a
// hash the home.
CallsignIndex::CallsignIndex(const StationEntry* slots, std::size_t slotCount)
    : m_slots(slots)
    , m_slotCount(slotCount)
    , m_entries(std::bit_ceil(slotCount * 2 + 1))
    , m_shift(64 - std::countr_zero(m_entries.size()))
{
}

CallsignIndex::Entry CallsignIndex::entryOf(std::string_view callsign, std::uint64_t& hash)
{
    Entry entry;
    entry.length = static_cast<std::uint32_t>(callsign.size());
    if (callsign.size() <= kShortKeyMax) {
        const ShortKey key = shortKeyOf(callsign);
        entry.low = key.low;
        entry.high = key.high;
        hash = shortKeyHash(key);
    } else {
        hash = hashBytes(callsign);
        entry.low = hash;
    }
    return entry;
}

std::size_t CallsignIndex::locate(
    std::string_view callsign, const Entry& key, std::uint64_t hash) const
{
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = homeOf(hash);; i = (i + 1) & mask) {
        const Entry& entry = m_entries[i];
        if (entry.lowest < 0)
            return i;
        // Equal hashes do not prove two long call signs equal, so the slot's text decides.
        if (entry.low == key.low && entry.high == key.high && entry.length == key.length
            && (key.length <= kShortKeyMax || m_slots[entry.lowest].callsign == callsign))
            return i;
    }
}

std::int16_t CallsignIndex::find(std::string_view callsign) const
{
    std::uint64_t hash = 0;
    const Entry key = entryOf(callsign, hash);
    return m_entries[locate(callsign, key, hash)].lowest;
}

void CallsignIndex::add(std::int16_t index)
{
    const std::string_view callsign = m_slots[index].callsign;
    std::uint64_t hash = 0;
    Entry key = entryOf(callsign, hash);
    Entry& entry = m_entries[locate(callsign, key, hash)];
    if (entry.lowest < 0) {
        key.lowest = index;
        key.count = 1;
        entry = key;
        return;
    }
    ++entry.count;
    if (index < entry.lowest)
        entry.lowest = index;
}

void CallsignIndex::remove(std::int16_t index)
{
    const std::string_view callsign = m_slots[index].callsign;
    std::uint64_t hash = 0;
    const Entry key = entryOf(callsign, hash);
    std::size_t at = locate(callsign, key, hash);
    Entry& entry = m_entries[at];
    if (--entry.count > 0) {
        // Only lists loaded from a file hold one call sign twice: a scan is fine here.
        if (entry.lowest == index) {
            // The slot removed was the lowest, so the next one lies above it: with slots 3 and 7
            // sharing a call sign, removing 3 makes 7 the lowest.
            for (std::size_t i = static_cast<std::size_t>(index) + 1; i < m_slotCount; ++i) {
                if (m_slots[i].inUse == kSlotUsed && m_slots[i].callsign == callsign) {
                    entry.lowest = static_cast<std::int16_t>(i);
                    break;
                }
            }
        }
        return;
    }
    // Backward-shift deletion keeps every probe run unbroken.
    const std::size_t mask = m_entries.size() - 1;
    std::size_t hole = at;
    for (std::size_t i = (hole + 1) & mask; m_entries[i].lowest >= 0; i = (i + 1) & mask) {
        std::uint64_t moved = 0;
        entryOf(m_slots[m_entries[i].lowest].callsign, moved);
        const std::size_t home = homeOf(moved);
        // Move entry i into the hole unless its home lies cyclically in (hole, i].
        const bool homeBetween
            = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        // With the hole at 4 and i at 6, an entry with home 4 moves; one with home 5 stays, since
        // a probe starting at 5 would miss it at 4.
        if (!homeBetween) {
            m_entries[hole] = m_entries[i];
            hole = i;
        }
    }
    m_entries[hole] = Entry {};
}

} // namespace relaywatch
