#include "stations/StationTable.h"

#include "text/TextTrim.h"
#include "text/WordSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace relaywatch {

namespace {

// Kept length is p - 2 for the 1-based position p of "Port="; at the very start it keeps
// nothing. REQUIRES: the cleaned text ends with "Port=" just written at out.
void cutBeforePortNote(std::string& header, const char* out)
{
    const auto at = static_cast<std::size_t>(out - 5 - header.data());
    header.resize(at == 0 ? 0 : at - 1);
}

// Removes every "*" and cuts one character before the first "Port=" of what is left, in one
// walk: the cut is found when its "=" is written. Eight bytes at a time while neither mark is
// among them.
void cleanHeader(std::string& header)
{
    char* const begin = header.data();
    const char* const end = begin + header.size();
    char* out = begin;
    const char* in = begin;
    const auto portAt = [begin](const char* written) {
        return written - begin >= 5 && std::memcmp(written - 5, "Port=", 5) == 0;
    };
    while (end - in >= 8) {
        const std::uint64_t word = loadWord(in);
        const std::uint64_t marks = bytesEqual(word, '*') | bytesEqual(word, '=');
        if (marks == 0) {
            // out never passes in, so these bytes are read before anything overwrites them.
            std::memcpy(out, &word, 8);
            in += 8;
            out += 8;
            continue;
        }
        const int plain = firstByteOf(marks);
        std::memmove(out, in, static_cast<std::size_t>(plain));
        out += plain;
        in += plain;
        if (*in++ == '=') {
            *out++ = '=';
            if (portAt(out))
                return cutBeforePortNote(header, out);
        }
    }
    for (; in != end; ++in) {
        const char c = *in;
        *out = c;
        out += c != '*';
        if (c == '=' && portAt(out))
            return cutBeforePortNote(header, out);
    }
    header.resize(static_cast<std::size_t>(out - begin));
}

} // namespace

StationTable::StationTable()
{
    for (std::int16_t i = 0; i < kSlotCount; ++i)
        m_freeSlots.insert(m_freeSlots.end(), i);
}

std::int16_t StationTable::recordBeacon(
    const std::string& callsign, std::string& header, StationReports& reports)
{
    if (const auto known = findStation(callsign); known >= 0) {
        // The station's relay list and its index are usually cold: their lines load together
        // while the header is cleaned.
        __builtin_prefetch(&m_slots[known].relays);
        mergePath(header, known);
        if (m_relaysFull[known] && !m_fullReported[known]) {
            m_fullReported[known] = true;
            reports.relayListFull(m_slots[known].callsign, m_relayCounts[known]);
        }
        return known;
    }
    const auto index = findFreeSlot();
    if (index < 0)
        return -1;
    markUsed(index, trimmedSpaces(callsign));
    m_slots[index].relays.clear();
    m_relayNames[index].clear();
    m_relayCounts[index] = 0;
    m_relaysFull[index] = false;
    m_fullReported[index] = false;
    mergePath(header, index);
    reports.logHeader(kLogAdded, callsign, header);
    reports.setStatus(addedStatusText(callsign, header));
    return index;
}

std::int16_t StationTable::findFreeSlot() const
{
    return m_freeSlots.empty() ? std::int16_t { -1 } : *m_freeSlots.begin();
}

std::int16_t StationTable::findStation(std::string_view callsign) const
{
    return m_usedByCallsign.find(callsign);
}

void StationTable::mergePath(std::string& header, std::int16_t index)
{
    RelayNameIndex& names = m_relayNames[index];
    // Usually cold: its line loads while the header is cleaned.
    names.prefetch();
    cleanHeader(header);
    const char* const end = header.data() + header.size();
    const char* const begin = header.data();
    // Element 0 (source and destination) is never a relay.
    const char* at = findByte(begin, begin, end, ',');
    if (at == end)
        return;

    std::string& relays = m_slots[index].relays;
    names.sync(relays, m_intern);
    while (at != end) {
        const char* const start = at + 1;
        at = findByte(begin, start, end, ',');
        const std::string_view element(start, static_cast<std::size_t>(at - start));
        // An empty element names no relay.
        if (element.empty())
            continue;
        int id = -1;
        if (element.size() <= RelayNameIntern::kMaxLength) {
            // A name with an id is no excluded hop: the usual relay skips that test.
            const auto key = shortKeyOf(element);
            id = m_intern.find(key);
            if (id < 0) {
                if (isExcludedHop(element))
                    continue;
                id = m_intern.add(key);
            }
        } else if (isExcludedHop(element)) {
            continue;
        }
        if (m_relayCounts[index] >= kMaxRelays || relays.size() >= kMaxRelayListBytes) {
            m_relaysFull[index] = true;
            return;
        }
        if (names.appendIfMissing(relays, element, id, m_intern))
            ++m_relayCounts[index];
    }
}

bool StationTable::deleteStation(std::string_view key)
{
    const auto index = findStation(key);
    if (index < 0)
        return false;
    markFree(index);
    return true;
}

void StationTable::deleteAll()
{
    for (std::int16_t i = 0; i < kSlotCount; ++i) {
        if (m_slots[i].inUse == kSlotUsed)
            markFree(i);
    }
}

void StationTable::fillSlot(std::int16_t index, std::string callsign, std::string relays)
{
    if (m_slots[index].inUse == kSlotUsed)
        markFree(index);
    markUsed(index, std::move(callsign));
    m_slots[index].relays = std::move(relays);
    m_relayNames[index].clear();
    const std::string& list = m_slots[index].relays;
    // Names are counted by their commas, as each append adds one.
    m_relayCounts[index] = static_cast<std::size_t>(std::count(list.begin(), list.end(), ','));
    m_relaysFull[index] = false;
    m_fullReported[index] = false;
}

void StationTable::markUsed(std::int16_t index, std::string callsign)
{
    StationEntry& entry = m_slots[index];
    entry.callsign = std::move(callsign);
    entry.inUse = kSlotUsed;
    m_freeSlots.erase(index);
    m_usedByCallsign.add(index);
}

void StationTable::markFree(std::int16_t index)
{
    m_usedByCallsign.remove(index);
    m_slots[index].inUse = kSlotFree;
    m_freeSlots.insert(index);
    // The texts stay as they are; the index goes, and is rebuilt if the slot is used again.
    m_relayNames[index].clear();
    // With no slot used no bitset holds an id: names a feed brought once need not keep them.
    if (m_freeSlots.size() == static_cast<std::size_t>(kSlotCount))
        m_intern.clear();
}

} // namespace relaywatch
