#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// The merge's duplicate test done plainly: true when relays holds name immediately followed by
// "," anywhere, so "RLY2" is present in "XRLY2," and an empty name once relays holds a comma.
bool relayListContains(std::string_view relays, std::string_view name);

// Answers the merge's duplicate test for one relay list ("is name followed by a comma anywhere
// in the list?") in time that does not grow with the list.
//
// The index only knows positions: every call takes the relay list it describes. It holds each
// comma-ended piece of the list in a hash table and every ending of such a piece (the only
// other places "name," can match) in a Bloom filter; a name the filter cannot rule out is
// looked for in the list itself, and a hit is remembered. So an answer is always the one the
// plain search gives, also for a list that does not end in a comma (a hand-edited file).
class RelayNameIndex {
public:
    RelayNameIndex() = default;

    // Forgets the list and gives back the memory; the next sync() reads the list from its start.
    void clear();

    // Takes in the part of relays after the last comma seen so far.
    // REQUIRES: since the last sync() or clear(), relays was only appended to.
    void sync(std::string_view relays);

    // True when relays holds name immediately followed by ",". An empty name is present once
    // relays holds a comma.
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
    void addEndings(std::string_view relays, std::size_t start, std::size_t comma);
    // REQUIRES: the filter is built.
    bool filterMayHold(std::uint64_t hash) const;
    void buildFilter(std::string_view relays);

    std::vector<Entry> m_exact; // open addressing, size a power of two or zero
    std::size_t m_exactCount = 0;
    // Bloom filter over every ending of every piece; empty until a lookup needs it.
    std::vector<std::uint64_t> m_filter;
    std::size_t m_endings = 0; // bytes of the pieces indexed: how many endings they have
    std::size_t m_indexedEnd = 0; // where the piece not yet ended by a comma begins
    std::size_t m_commas = 0;
    bool m_plain = false; // a list too long for 32-bit positions is searched plainly
};

} // namespace relaywatch
