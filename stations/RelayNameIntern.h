#pragma once

#include "stations/ShortKey.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace relaywatch {

// Small numbers for the relay names a table hears most, shared by all its slots, so that a
// slot can keep its names as a bitset rather than a hash table of its own.
//
// Ids go to short names in order of first sighting until all are taken; an excluded hop never
// gets one, so a name with an id is always a relay. A name that got an id keeps it until
// clear(); a name that got none (too long, or new while the ids were all taken) gets none
// until clear() either. So whether a name has an id is settled once, and every slot agrees on
// it. The memory is fixed: names beyond the ids cost the slots' own hash tables, not this.
class RelayNameIntern {
public:
    static constexpr std::size_t kIdCount = 1024;
    static constexpr std::size_t kMaxLength = kShortKeyMax;

    using Key = ShortKey;

    RelayNameIntern();
    RelayNameIntern(const RelayNameIntern&) = delete;
    RelayNameIntern& operator=(const RelayNameIntern&) = delete;

    // The id of key, or -1 when it has none. Inline: a merge asks once for every element of a
    // path.
    int find(const Key& key) const noexcept
    {
        for (std::size_t i = homeOf(key);; i = (i + 1) & (kEntryCount - 1)) {
            const Entry& entry = m_entries[i];
            if (entry.length == 0)
                return -1;
            if (entry.low == key.low && entry.high == key.high && entry.length == key.length)
                return entry.id;
        }
    }

    // The id of key, giving it the next id when it has none and ids are left; -1 when it has
    // none and all ids are taken. REQUIRES: the name is no excluded hop (isExcludedHop).
    int add(const Key& key) noexcept;

    // find(shortKeyOf(name)) for any name: -1 for an empty or too long one.
    int find(std::string_view name) const noexcept;
    // add(shortKeyOf(name)) for any name: -1 for an empty, too long or excluded one.
    int add(std::string_view name) noexcept;

    // Forgets every name. REQUIRES: no bitset of ids handed out so far is used again.
    void clear() noexcept;

    // How many ids are taken.
    std::size_t size() const noexcept { return m_count; }

private:
    struct Entry {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::uint16_t id = 0;
        std::uint16_t length = 0; // 0 marks a free entry
    };
    // Twice the ids, so a probe run stays short even when every id is taken.
    static constexpr std::size_t kEntryCount = 2 * kIdCount;
    static constexpr int kEntryBits = 11;
    static_assert(std::size_t { 1 } << kEntryBits == kEntryCount);

    static std::size_t homeOf(const Key& key) noexcept
    {
        return static_cast<std::size_t>(shortKeyHash(key) >> (64 - kEntryBits));
    }

    std::array<Entry, kEntryCount> m_entries;
    std::size_t m_count = 0;
};

} // namespace relaywatch
