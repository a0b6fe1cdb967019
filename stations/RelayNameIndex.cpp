#include "RelayNameIndex.h"

#include "ByteHash.h"

#include <algorithm>
#include <cstring>

namespace relaywatch {

namespace {

constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ull;
constexpr std::size_t kFilterBitsPerEnding = 24;
constexpr std::size_t kMinFilterWords = 8;
constexpr std::size_t kMinExactSize = 16;
// 32-bit word picks reach at most 2^32 words; far more than any list needs.
constexpr std::size_t kMaxFilterWords = std::size_t { 1 } << 26;

// The polynomial part of a name's hash: sum of (byte + 1) * kBase^(bytes after it). Built from
// the left for a name and from the right for all endings of a piece at once.
std::uint64_t polynomial(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * kBase + (static_cast<unsigned char>(c) + 1u);
    return value;
}

std::uint64_t finish(std::uint64_t polynomial, std::size_t length)
{
    std::uint64_t h = (polynomial ^ (static_cast<std::uint64_t>(length) * 0xC2B2AE3D27D4EB4Full))
        * 0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return h;
}

// The filter is blocked: all four bits of an ending lie in one word, so a test or a setting
// touches one word of memory.
std::uint64_t filterBits(std::uint64_t hash)
{
    return (std::uint64_t { 1 } << ((hash >> 32) & 63))
        | (std::uint64_t { 1 } << ((hash >> 38) & 63))
        | (std::uint64_t { 1 } << ((hash >> 44) & 63))
        | (std::uint64_t { 1 } << ((hash >> 50) & 63));
}

std::size_t filterWord(std::uint64_t hash, std::size_t words)
{
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) * words) >> 32);
}

// The filter's hash of a name; addEndings() gives the same for each ending of a piece.
std::uint64_t endingHash(std::string_view name)
{
    return finish(polynomial(name), name.size());
}

std::uint64_t hashOf(std::string_view name)
{
    return hashBytes(name);
}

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

// Position of the comma after the first "name," in relays, or npos.
std::size_t findNameAndComma(std::string_view relays, std::string_view name)
{
    std::size_t from = 0;
    while (true) {
        const auto at = relays.find(name, from);
        if (at == std::string_view::npos || at + name.size() >= relays.size())
            return std::string_view::npos;
        if (relays[at + name.size()] == ',')
            return at + name.size();
        from = at + 1;
    }
}

} // namespace

bool relayListContains(std::string_view relays, std::string_view name)
{
    return findNameAndComma(relays, name) != std::string_view::npos;
}

void RelayNameIndex::clear()
{
    std::vector<Entry>().swap(m_exact);
    std::vector<std::uint64_t>().swap(m_filter);
    m_exactCount = 0;
    m_endings = 0;
    m_indexedEnd = 0;
    m_commas = 0;
    m_plain = false;
}

void RelayNameIndex::sync(std::string_view relays)
{
    // The usual case, checked without touching the list's bytes.
    if (m_plain || m_indexedEnd == relays.size())
        return;
    if (relays.size() >= kEmpty) {
        clear();
        m_plain = true;
        return;
    }
    while (true) {
        const auto comma = relays.find(',', m_indexedEnd);
        if (comma == std::string_view::npos)
            return;
        const auto start = m_indexedEnd;
        const auto piece = relays.substr(start, comma - start);
        ++m_commas;
        m_indexedEnd = comma + 1;
        if (piece.empty())
            continue;
        const auto hash = hashOf(piece);
        if (!findExact(relays, piece, hash))
            insertExact(relays, static_cast<std::uint32_t>(comma),
                static_cast<std::uint32_t>(piece.size()), hash);
        m_endings += piece.size();
        // The filter is built at the first name that is not a whole piece; from then on it
        // follows the list.
        if (m_filter.empty())
            continue;
        if (m_endings * kFilterBitsPerEnding > m_filter.size() * 64
            && m_filter.size() < kMaxFilterWords)
            buildFilter(relays);
        else
            addEndings(relays, start, comma);
    }
}

bool RelayNameIndex::contains(std::string_view relays, std::string_view name)
{
    if (m_plain)
        return relayListContains(relays, name);
    if (name.empty())
        return m_commas > 0;
    const auto hash = hashOf(name);
    if (findExact(relays, name, hash))
        return true;
    if (m_endings == 0)
        return false;
    if (m_filter.empty())
        buildFilter(relays);
    if (!filterMayHold(endingHash(name)))
        return false;
    // The name may end a longer piece ("RLY2" in "XRLY2,"), or the filter errs: ask the list.
    const auto comma = findNameAndComma(relays, name);
    if (comma == std::string_view::npos)
        return false;
    insertExact(
        relays, static_cast<std::uint32_t>(comma), static_cast<std::uint32_t>(name.size()), hash);
    return true;
}

void RelayNameIndex::prefetch(std::string_view name) const
{
    if (!m_exact.empty())
        __builtin_prefetch(&m_exact[hashOf(name) & (m_exact.size() - 1)]);
}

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
        if (entry.length == name.size() && entry.head == head
            && (name.size() <= 8
                || sameBytes(relays.data() + (entry.end - entry.length) + 8, name.data() + 8,
                    name.size() - 8)))
            return true;
    }
}

void RelayNameIndex::insertExact(
    std::string_view relays, std::uint32_t end, std::uint32_t length, std::uint64_t hash)
{
    // Up to seven eighths full: most lookups hit, and a hit ends its probe run early.
    if ((m_exactCount + 1) * 8 > m_exact.size() * 7)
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
        std::size_t i = hashOf(relays.substr(entry.end - entry.length, entry.length)) & mask;
        while (m_exact[i].length != kEmpty)
            i = (i + 1) & mask;
        m_exact[i] = entry;
    }
}

void RelayNameIndex::addEndings(std::string_view relays, std::size_t start, std::size_t comma)
{
    std::uint64_t value = 0;
    std::uint64_t power = 1;
    for (std::size_t length = 1; length <= comma - start; ++length) {
        value += (static_cast<unsigned char>(relays[comma - length]) + 1u) * power;
        power *= kBase;
        const auto hash = finish(value, length);
        m_filter[filterWord(hash, m_filter.size())] |= filterBits(hash);
    }
}

bool RelayNameIndex::filterMayHold(std::uint64_t hash) const
{
    const std::uint64_t bits = filterBits(hash);
    return (m_filter[filterWord(hash, m_filter.size())] & bits) == bits;
}

// Sizes the filter for twice the endings indexed and sets it from every piece, so building it
// again as the list grows costs constant time per byte over the list's life.
void RelayNameIndex::buildFilter(std::string_view relays)
{
    const std::size_t words
        = std::max(kMinFilterWords, (m_endings * 2 * kFilterBitsPerEnding + 63) / 64);
    m_filter.assign(std::min(words, kMaxFilterWords), 0);
    std::size_t start = 0;
    while (start < m_indexedEnd) {
        const auto comma = relays.find(',', start);
        addEndings(relays, start, comma);
        start = comma + 1;
    }
}

} // namespace relaywatch
