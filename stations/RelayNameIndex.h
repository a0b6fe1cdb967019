#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// The merge's duplicate test done plainly: true when name is one of the comma-separated names
// of relays, compared whole ("RLY2" is not in "XRLY2,"). The last name counts also without its
// final comma (a hand-edited file); an empty name is never present.
bool relayListContains(std::string_view relays, std::string_view name);

// Answers the merge's duplicate test for one relay list in time that does not grow with the
// list: a hash table of the list's comma-ended names, by position in the list. The index only
// knows positions: every call takes the relay list it describes. Its answers are always those
// of relayListContains.
class RelayNameIndex {
public:
    RelayNameIndex() = default;

    // Forgets the list and gives back the memory; the next sync() reads the list from its start.
    void clear();

    // Takes in the part of relays after the last comma seen so far.
    // REQUIRES: since the last sync() or clear(), relays was only appended to.
    void sync(std::string_view relays);

    // relayListContains(relays, name).
    // REQUIRES: sync(relays) since relays last changed; name holds no comma.
    bool contains(std::string_view relays, std::string_view name);

    // A hint that contains(name) follows soon: starts loading the part of the index it reads,
    // so that the lookups of one header wait for memory together rather than one by one.
    void prefetch(std::string_view name) const;

private:
    struct Entry {
        std::uint32_t end = 0; // position of the comma after the name
        std::uint32_t length = kEmpty; // bytes of the name; kEmpty marks a free entry
        // The name's first eight bytes, zero-padded: most names are whole in it, so a lookup
        // seldom reads the relay list itself.
        std::uint64_t head = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    bool findExact(std::string_view relays, std::string_view name, std::uint64_t hash) const;
    void insertExact(
        std::string_view relays, std::uint32_t end, std::uint32_t length, std::uint64_t hash);
    void growExact(std::string_view relays);

    std::vector<Entry> m_exact; // open addressing, size a power of two or zero
    std::size_t m_exactCount = 0;
    std::size_t m_indexedEnd = 0; // where the name not yet ended by a comma begins
    bool m_plain = false; // a list too long for 32-bit positions is searched plainly
};

} // namespace relaywatch
