#pragma once

#include "stations/RelayNameIntern.h"
#include "text/Prefetch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relaywatch {

// The merge's duplicate test done plainly: true when name is one of the comma-separated names
// of relays, compared whole ("RLY2" is not in "XRLY2,"). The last name counts also without its
// final comma (a hand-edited file); an empty name is never present.
bool relayListContains(std::string_view relays, std::string_view name);

// Answers the merge's duplicate test for one relay list in time that does not grow with the
// list. The list's comma-ended names that have an id in the table's RelayNameIntern are bits of
// a bitset; the others are in a hash table by position in the list. The index only knows ids
// and positions: every call takes the relay list and the intern it was built with. Its answers
// are always those of relayListContains: whether a name has an id is settled for good, so a
// name is looked for in one of the two places only.
class alignas(64) RelayNameIndex {
public:
    RelayNameIndex() = default;

    // Forgets the list and gives back the memory; the next sync() reads the list from its start.
    void clear();

    // Takes in the part of relays after the last comma seen so far; new short names get ids.
    // The list is taken by reference: the usual call does not read it at all.
    // REQUIRES: since the last sync() or clear(), relays was only appended to, and only by
    // appendIfMissing() once the index has read a list that ends with a comma.
    void sync(const std::string& relays, RelayNameIntern& intern);

    // Appends name and a comma to relays unless relayListContains(relays, name); true when it
    // appended. The index stays in step with relays.
    // REQUIRES: sync(relays, intern) since relays last changed; name is not empty and holds no
    // comma; id is the name's id in intern (as intern.add() gives it), -1 only when it has none.
    bool appendIfMissing(
        std::string& relays, std::string_view name, int id, RelayNameIntern& intern);

    // A hint that a lookup follows soon: starts loading the index's fixed part, which every
    // lookup of a name with an id reads, all its cache lines at once rather than one miss after
    // the other.
    void prefetch() const { prefetchObject(*this); }

private:
    struct Entry {
        std::uint32_t end = 0; // position of the comma after the name
        std::uint32_t length = kEmpty; // bytes of the name; kEmpty marks a free entry
        // The name's first eight bytes, zero-padded: most names are whole in it, so a lookup
        // seldom reads the relay list itself.
        std::uint64_t head = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kIdWords = RelayNameIntern::kIdCount / 64;

    bool hasId(int id) const { return (m_ids[id >> 6] >> (id & 63)) & 1; }
    void setId(int id) { m_ids[id >> 6] |= std::uint64_t { 1 } << (id & 63); }
    void record(std::string_view relays, std::uint32_t end, std::uint32_t length, int id);
    bool findExact(std::string_view relays, std::string_view name, std::uint64_t hash) const;
    void insertExact(
        std::string_view relays, std::uint32_t end, std::uint32_t length, std::uint64_t hash);
    void growExact(std::string_view relays);

    // The fields every lookup reads come first, in the first cache line with the lowest ids.
    std::uint32_t m_indexedEnd = 0; // where the name not yet ended by a comma begins
    std::uint32_t m_exactCount = 0;
    bool m_plain = false; // a list too long for 32-bit positions is searched plainly
    // Everything of the list is read and it ends with a comma (or is empty): the usual case,
    // answered without reading the list itself.
    bool m_whole = false;
    std::uint64_t m_ids[kIdWords] = {};
    std::vector<Entry> m_exact; // open addressing, size a power of two or zero
};

} // namespace relaywatch
