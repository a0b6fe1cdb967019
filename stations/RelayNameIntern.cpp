#include "RelayNameIntern.h"

#include "ExcludedHop.h"

#include <cstring>

namespace relaywatch {

namespace {

std::uint64_t load64(const char* at) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

std::uint64_t load32(const char* at) noexcept
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

std::uint64_t byteAt(const char* at) noexcept
{
    return static_cast<unsigned char>(*at);
}

} // namespace

RelayNameIntern::RelayNameIntern() = default;

RelayNameIntern::Key RelayNameIntern::keyOf(std::string_view name) noexcept
{
    // Overlapping loads instead of a byte loop: every byte is read from inside the name, and a
    // byte that two loads share lands on the same place in both.
    const char* p = name.data();
    const std::size_t n = name.size();
    Key key;
    key.length = static_cast<std::uint32_t>(n);
    if (n >= 8) {
        key.low = load64(p);
        if (n > 8)
            key.high = load64(p + n - 8) >> (8 * (16 - n));
    } else if (n >= 4) {
        key.low = load32(p) | load32(p + n - 4) << (8 * (n - 4));
    } else {
        key.low
            = byteAt(p) | byteAt(p + n / 2) << (8 * (n / 2)) | byteAt(p + n - 1) << (8 * (n - 1));
    }
    return key;
}

std::size_t RelayNameIntern::homeOf(const Key& key) noexcept
{
    std::uint64_t h = (key.high + key.length) * 0x9E3779B97F4A7C15ull;
    h = (h ^ key.low) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h >> (64 - kEntryBits));
}

int RelayNameIntern::find(const Key& key) const noexcept
{
    for (std::size_t i = homeOf(key);; i = (i + 1) & (kEntryCount - 1)) {
        const Entry& entry = m_entries[i];
        if (entry.length == 0)
            return -1;
        if (entry.low == key.low && entry.high == key.high && entry.length == key.length)
            return entry.id;
    }
}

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
    return find(keyOf(name));
}

int RelayNameIntern::add(std::string_view name) noexcept
{
    if (name.empty() || name.size() > kMaxLength || isExcludedHop(name))
        return -1;
    return add(keyOf(name));
}

void RelayNameIntern::clear() noexcept
{
    if (m_count == 0)
        return;
    m_entries.fill(Entry {});
    m_count = 0;
}

} // namespace relaywatch
