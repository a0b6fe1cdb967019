#include "StationTable.h"

#include "TextTrim.h"

#include <algorithm>
#include <cstddef>

namespace relaywatch {

namespace {

// The header without its "*" marks. A loop of its own: headers are short, and a library call
// per mark costs more than the bytes.
void removeStars(std::string& header)
{
    char* out = header.data();
    for (const char c : header) {
        *out = c;
        out += c != '*';
    }
    header.resize(static_cast<std::size_t>(out - header.data()));
}

// Everything from one character before "Port=" on is the host's port note, not path.
void cutPortNote(std::string& header)
{
    const std::string_view text(header);
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
        if (text[at] == 'P' && text.compare(at, 5, "Port=") == 0) {
            // Kept length is p - 2 for the 1-based position p; a "Port=" at the very start
            // keeps nothing.
            header.resize(at == 0 ? 0 : at - 1);
            return;
        }
    }
}

} // namespace

bool isExcludedHop(std::string_view element)
{
    if (!element.empty() && element.front() == 'q')
        return true;
    // One pass over the element: each word is looked for where its first letter stands.
    const auto at = [element](std::size_t i, std::string_view word) {
        if (element.size() - i < word.size())
            return false;
        for (std::size_t k = 1; k < word.size(); ++k)
            if (element[i + k] != word[k])
                return false;
        return true;
    };
    for (std::size_t i = 0; i < element.size(); ++i) {
        switch (element[i]) {
        case 'T':
            if (at(i, "TRACE") || at(i, "TCPIP"))
                return true;
            break;
        case 'W':
            if (at(i, "WIDE"))
                return true;
            break;
        case 'R':
            if (at(i, "RELAY"))
                return true;
            break;
        case 'C':
            if (at(i, "CORE"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

StationTable::StationTable()
{
    for (std::int16_t i = 0; i < kSlotCount; ++i)
        m_freeSlots.insert(m_freeSlots.end(), i);
}

void StationTable::recordBeacon(
    const std::string& callsign, std::string& header, StationReports& reports)
{
    if (const auto known = findStation(callsign); known >= 0) {
        mergePath(header, known);
        return;
    }
    const auto index = findFreeSlot();
    if (index < 0)
        return;
    markUsed(index, trimmedSpaces(callsign));
    m_slots[index].relays.clear();
    m_relayNames[index].clear();
    mergePath(header, index);
    reports.logHeader(kLogAdded, callsign, header);
    reports.setStatus(addedStatusText(callsign, header));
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
    removeStars(header);
    cutPortNote(header);
    if (header.empty())
        return;

    std::string& relays = m_slots[index].relays;
    RelayNameIndex& names = m_relayNames[index];
    names.sync(relays);
    const std::string_view path(header);
    std::size_t first = 0;
    while (first < path.size() && path[first] != ',')
        ++first;
    // The relay names' index is usually cold: ask for all of a header's lookups at once.
    for (std::size_t comma = first; comma < path.size();) {
        const auto start = comma + 1;
        comma = start;
        while (comma < path.size() && path[comma] != ',')
            ++comma;
        names.prefetch(path.substr(start, comma - start));
    }
    std::size_t comma = first;
    // Element 0 (source and destination) is never a relay.
    while (comma < path.size()) {
        const auto start = comma + 1;
        comma = start;
        while (comma < path.size() && path[comma] != ',')
            ++comma;
        const auto element = path.substr(start, comma - start);
        // An empty element names no relay.
        if (element.empty() || isExcludedHop(element) || names.contains(relays, element))
            continue;
        relays.append(element);
        relays.push_back(',');
        names.sync(relays);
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
}

} // namespace relaywatch
