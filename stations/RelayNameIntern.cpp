/*
 * Gives short names consecutive ids through a fixed open-addressing table. Entries are never
 * removed singly, so a probe may stop at the first free one.
 */
#include "stations/RelayNameIntern.h"

#include "stations/ExcludedHop.h"

namespace relaywatch {

RelayNameIntern::RelayNameIntern() = default;

// The probe leaves i at the free entry that the new name takes. At most 1024 of the 2048 entries
// fill, so the loop ends.
int RelayNameIntern::add(const Key& key) noexcept
{
    std::size_t i = homeOf(key);
    for (;; i = (i + 1) & (kEntryCount - 1)) {
        const Entry& entry = m_entries[i];
        if (entry.length == 0)
            break;
        if (entry.low == key.low && entry.high == key.high && entry.length == key.length)
            return entry.id;
    }
    if (m_count == kIdCount)
        return -1;
    m_entries[i] = { key.low, key.high, static_cast<std::uint16_t>(m_count),
        static_cast<std::uint16_t>(key.length) };
    return static_cast<int>(m_count++);
}

int RelayNameIntern::find(std::string_view name) const noexcept
{
    if (name.empty() || name.size() > kMaxLength)
        return -1;
    return find(shortKeyOf(name));
}

int RelayNameIntern::add(std::string_view name) noexcept
{
    if (name.empty() || name.size() > kMaxLength || isExcludedHop(name))
        return -1;
    return add(shortKeyOf(name));
}

void RelayNameIntern::clear() noexcept
{
    // Spares refilling the whole table when no id was given out.
    if (m_count == 0)
        return;
    m_entries.fill(Entry {});
    m_count = 0;
}

} // namespace relaywatch
