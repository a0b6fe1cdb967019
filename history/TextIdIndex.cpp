#include "history/TextIdIndex.h"

namespace relaywatch {

void TextIdIndex::insert(std::uint64_t hash, std::uint32_t id)
{
    // At most half full, so that a probe line stays short.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::uint32_t tag = tagOf(hash);
    std::size_t at = homeOf(tag);
    while (m_slots[at].id != 0)
        at = (at + 1) & m_mask;
    m_slots[at] = { tag, id + 1 };
    ++m_count;
}

void TextIdIndex::erase(std::uint64_t hash, std::uint32_t id)
{
    const std::uint32_t tag = tagOf(hash);
    std::size_t at = homeOf(tag);
    while (m_slots[at].id != id + 1) {
        if (m_slots[at].id == 0)
            return;
        at = (at + 1) & m_mask;
    }
    // Moves later slots of the line back into the hole, so that no lookup stops early at it.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & m_mask; m_slots[next].id != 0;
         next = (next + 1) & m_mask) {
        const std::size_t home = homeOf(m_slots[next].tag);
        // The slot may fill the hole when its home is not in (hole, next], cyclically.
        const bool homeAfterHole
            = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (!homeAfterHole) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot {};
    --m_count;
}

void TextIdIndex::clear()
{
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_mask = 0;
    m_shift = 32;
    m_count = 0;
}

void TextIdIndex::grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    const std::size_t size = old.empty() ? 64 : old.size() * 2;
    m_slots.assign(size, Slot {});
    m_mask = size - 1;
    int bits = 0;
    while ((std::size_t { 1 } << bits) < size)
        ++bits;
    m_shift = 32 - bits;
    for (const Slot& slot : old) {
        if (slot.id == 0)
            continue;
        std::size_t at = homeOf(slot.tag);
        while (m_slots[at].id != 0)
            at = (at + 1) & m_mask;
        m_slots[at] = slot;
    }
}

} // namespace relaywatch
