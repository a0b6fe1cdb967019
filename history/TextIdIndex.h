#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace relaywatch {

// Ids found by their text (call signs, relay names), the texts kept by the owner of the ids:
// one flat table of hash tag and id, probed in a line, so that a lookup touches one slot
// and the owner's text of the one id whose tag matches. The owner passes the hash of the
// text (hashBytes) and a textOf(id) that gives an id's text.
class TextIdIndex {
public:
    // The id of text, or -1.
    template <typename TextOf>
    std::int64_t find(std::string_view text, std::uint64_t hash, const TextOf& textOf) const
    {
        if (m_slots.empty())
            return -1;
        const std::uint32_t tag = tagOf(hash);
        for (std::size_t at = homeOf(tag);; at = (at + 1) & m_mask) {
            const Slot slot = m_slots[at];
            if (slot.id == 0)
                return -1;
            if (slot.tag == tag && textOf(slot.id - 1) == text)
                return slot.id - 1;
        }
    }

    // REQUIRES: id is not in the index. hash is the hash of its text.
    void insert(std::uint64_t hash, std::uint32_t id);

    // Removes id, whose text has hash. REQUIRES: id is in the index.
    void erase(std::uint64_t hash, std::uint32_t id);

    void clear();
    std::size_t size() const { return m_count; }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t id = 0; // id + 1; 0 marks a free slot
    };

    static std::uint32_t tagOf(std::uint64_t hash)
    {
        return static_cast<std::uint32_t>(hash >> 32);
    }
    std::size_t homeOf(std::uint32_t tag) const
    {
        return static_cast<std::size_t>((tag * 0x9E3779B1u) >> m_shift) & m_mask;
    }
    void grow();

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 32;
    std::size_t m_count = 0;
};

} // namespace relaywatch
