/*
 * Keeps a relay list free of duplicate names as it grows. sync() reads the comma-ended names from
 * m_indexedEnd on, and record() files each as an id bit or as a hash entry; appendIfMissing()
 * looks in the matching place, then appends and files the new name. Hash entries point into the
 * list's text, so text already indexed must not move or change until clear().
 */
#include "stations/RelayNameIndex.h"

#include "stations/ByteHash.h"

#include <algorithm>
#include <cstring>

namespace relaywatch {

namespace {

// A power of two, and growth doubles it, so size - 1 works as the probe mask.
constexpr std::size_t kMinExactSize = 16;

// Zero padding alone cannot tell a short name from one ending in NUL bytes, so findExact()
// compares the lengths too.
std::uint64_t headOf(std::string_view name)
{
    std::uint64_t head = 0;
    std::memcpy(&head, name.data(), std::min<std::size_t>(name.size(), 8));
    return head;
}

// Byte equality without a library call: names are a few bytes and mostly differ early.
bool sameBytes(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

bool relayListContains(std::string_view relays, std::string_view name)
{
    std::size_t start = 0;
    while (start < relays.size()) {
        auto comma = relays.find(',', start);
        if (comma == std::string_view::npos)
            comma = relays.size();
        if (relays.substr(start, comma - start) == name)
            return true;
        // After a final comma start equals the size, so "RLY1," yields one name and no empty one
        // after it.
        start = comma + 1;
    }
    return false;
}

void RelayNameIndex::clear()
{
    // Swapping with an empty vector releases the storage, which a plain clear() would keep.
    std::vector<Entry>().swap(m_exact);
    m_exactCount = 0;
    m_indexedEnd = 0;
    m_plain = false;
    m_whole = false;
    std::fill(std::begin(m_ids), std::end(m_ids), 0);
}

void RelayNameIndex::sync(const std::string& list, RelayNameIntern& intern)
{
    if (m_whole || m_plain)
        return;
    const std::string_view relays(list);
    // From this size on, positions may not fit 32 bits or may collide with kEmpty. The partial
    // index is dropped, and plain search stays on until clear().
    if (relays.size() >= kEmpty) {
        clear();
        m_plain = true;
        return;
    }
    while (true) {
        const auto comma = relays.find(',', m_indexedEnd);
        if (comma == std::string_view::npos) {
            // "RLY1,RL" leaves m_indexedEnd at 5 with size 7, so the list is not whole and "RL"
            // waits for its comma.
            m_whole = m_indexedEnd == relays.size();
            return;
        }
        const auto start = m_indexedEnd;
        const auto piece = relays.substr(start, comma - start);
        m_indexedEnd = static_cast<std::uint32_t>(comma + 1);
        if (!piece.empty())
            record(relays, static_cast<std::uint32_t>(comma),
                static_cast<std::uint32_t>(piece.size()), intern.add(piece));
    }
}

void RelayNameIndex::record(
    std::string_view relays, std::uint32_t end, std::uint32_t length, int id)
{
    if (id >= 0) {
        setId(id);
        return;
    }
    const auto piece = relays.substr(end - length, length);
    const auto hash = hashBytes(piece);
    // A list read in may repeat a name; it takes one entry only. Setting an id bit twice needs no
    // such test.
    if (!findExact(relays, piece, hash))
        insertExact(relays, end, length, hash);
}

bool RelayNameIndex::appendIfMissing(
    std::string& relays, std::string_view name, int id, RelayNameIntern& intern)
{
    if (m_plain) {
        if (relayListContains(relays, name))
            return false;
        relays.append(name);
        relays.push_back(',');
        return true;
    }
    const std::string_view tail
        = m_whole ? std::string_view() : std::string_view(relays).substr(m_indexedEnd);
    // The unfinished last name is not indexed yet but counts as present. With a whole list tail is
    // empty and never equals name.
    if (tail == name)
        return false;
    if (id >= 0) {
        if (hasId(id))
            return false;
    } else if (findExact(relays, name, hashBytes(name))) {
        return false;
    }
    const bool whole = tail.empty();
    relays.append(name);
    relays.push_back(',');
    // With "RL" unfinished, adding "RLY2" makes the single name "RLRLY2", so filing name by itself
    // would be wrong. m_whole must be reset first, as sync() returns at once while it is set;
    // sync() also turns to plain search when the size has reached kEmpty.
    if (!whole || relays.size() >= kEmpty) {
        // The new name joins the unfinished last one: read it as sync() does.
        m_whole = false;
        sync(relays, intern);
        return true;
    }
    const auto end = static_cast<std::uint32_t>(relays.size() - 1);
    m_indexedEnd = end + 1;
    m_whole = true;
    record(relays, end, static_cast<std::uint32_t>(name.size()), id);
    return true;
}

// The probe ends at a match or a free entry; insertExact() grows the table before it fills, so a
// free one always exists.
bool RelayNameIndex::findExact(
    std::string_view relays, std::string_view name, std::uint64_t hash) const
{
    if (m_exact.empty())
        return false;
    const std::uint64_t head = headOf(name);
    const std::size_t mask = m_exact.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& entry = m_exact[i];
        if (entry.length == kEmpty)
            return false;
        // Up to eight bytes, head and length settle it; only longer names are compared further in
        // the list, from their ninth byte.
        if (entry.length == name.size() && entry.head == head
            && (name.size() <= 8
                || sameBytes(relays.data() + (entry.end - entry.length) + 8, name.data() + 8,
                    name.size() - 8)))
            return true;
    }
}

// REQUIRES: the name is not in the table yet. An empty table grows to 16 entries, which take 14
// names; the fifteenth doubles it to 32.
void RelayNameIndex::insertExact(
    std::string_view relays, std::uint32_t end, std::uint32_t length, std::uint64_t hash)
{
    // Up to seven eighths full: most lookups hit, and a hit ends its probe run early.
    if ((std::size_t { m_exactCount } + 1) * 8 > m_exact.size() * 7)
        growExact(relays);
    const std::size_t mask = m_exact.size() - 1;
    std::size_t i = hash & mask;
    while (m_exact[i].length != kEmpty)
        i = (i + 1) & mask;
    m_exact[i] = { end, length, headOf(relays.substr(end - length, length)) };
    ++m_exactCount;
}

void RelayNameIndex::growExact(std::string_view relays)
{
    std::vector<Entry> old(std::max(kMinExactSize, m_exact.size() * 2));
    old.swap(m_exact);
    const std::size_t mask = m_exact.size() - 1;
    for (const Entry& entry : old) {
        if (entry.length == kEmpty)
            continue;
        // Entries do not store their hash, so it is computed again from the name in the list.
        std::size_t i = hashBytes(relays.substr(entry.end - entry.length, entry.length)) & mask;
        while (m_exact[i].length != kEmpty)
            i = (i + 1) & mask;
        m_exact[i] = entry;
    }
}

} // namespace relaywatch
