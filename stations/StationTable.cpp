#include "StationTable.h"

#include "TextTrim.h"

#include <algorithm>
#include <cstddef>

namespace relaywatch {

namespace {

    // Everything from one character before "Port=" on is the host's port note, not path.
    void cutPortNote(std::string& header)
    {
        const auto at = header.find("Port=");
        if (at == std::string::npos)
            return;
        // Kept length is p - 2 for the 1-based position p; a "Port=" at the very start keeps
        // nothing.
        header.resize(at == 0 ? 0 : at - 1);
    }

} // namespace

bool isExcludedHop(std::string_view element)
{
    for (std::string_view word : { "TRACE", "WIDE", "RELAY", "CORE", "TCPIP" }) {
        if (element.find(word) != std::string_view::npos)
            return true;
    }
    return !element.empty() && element.front() == 'q';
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
    const auto found = m_usedByCallsign.find(callsign);
    return found == m_usedByCallsign.end() ? std::int16_t { -1 } : found->second.front();
}

void StationTable::mergePath(std::string& header, std::int16_t index)
{
    std::erase(header, '*');
    cutPortNote(header);
    if (header.empty())
        return;

    std::string& relays = m_slots[index].relays;
    RelayNameIndex& names = m_relayNames[index];
    names.sync(relays);
    const std::string_view path(header);
    auto comma = path.find(',');
    // Element 0 (source and destination) is never a relay.
    while (comma != std::string_view::npos) {
        const auto start = comma + 1;
        comma = path.find(',', start);
        const auto element
            = path.substr(start, comma == std::string_view::npos ? path.npos : comma - start);
        if (isExcludedHop(element) || names.contains(relays, element))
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
    auto& slots = m_usedByCallsign[entry.callsign];
    slots.insert(std::lower_bound(slots.begin(), slots.end(), index), index);
}

void StationTable::markFree(std::int16_t index)
{
    StationEntry& entry = m_slots[index];
    entry.inUse = kSlotFree;
    m_freeSlots.insert(index);
    // The texts stay as they are; the index goes, and is rebuilt if the slot is used again.
    m_relayNames[index].clear();
    const auto found = m_usedByCallsign.find(entry.callsign);
    auto& slots = found->second;
    slots.erase(std::find(slots.begin(), slots.end(), index));
    if (slots.empty())
        m_usedByCallsign.erase(found);
}

} // namespace relaywatch
