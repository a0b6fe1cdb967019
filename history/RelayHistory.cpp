#include "history/RelayHistory.h"

#include "stations/ByteHash.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace relaywatch {

std::size_t RelayHistory::TextHash::operator()(std::string_view text) const noexcept
{
    return static_cast<std::size_t>(hashBytes(text));
}

namespace {

std::size_t slotOf(std::uint32_t relay, std::size_t mask)
{
    return (relay * 0x9E3779B1u) & mask;
}

} // namespace

std::int64_t RelayHistory::Entry::find(std::uint32_t relay) const
{
    const auto& relays = history.relays;
    if (lookup.empty()) {
        for (std::size_t i = 0; i < relays.size(); ++i)
            if (relays[i].relay == relay)
                return static_cast<std::int64_t>(i);
        return -1;
    }
    const std::size_t mask = lookup.size() - 1;
    for (std::size_t at = slotOf(relay, mask);; at = (at + 1) & mask) {
        const Slot slot = lookup[at];
        if (slot.index == 0)
            return -1;
        if (slot.relay == relay)
            return slot.index - 1;
    }
}

void RelayHistory::Entry::add(const RelayUse& use)
{
    history.relays.push_back(use);
    const std::size_t count = history.relays.size();
    if (count <= kScanLimit)
        return;
    if (count * 4 > lookup.size() * 3) {
        reindex();
        return;
    }
    const std::size_t mask = lookup.size() - 1;
    std::size_t at = slotOf(use.relay, mask);
    while (lookup[at].index != 0)
        at = (at + 1) & mask;
    lookup[at] = { use.relay, static_cast<std::uint32_t>(count) };
}

void RelayHistory::Entry::reindex()
{
    const std::size_t count = history.relays.size();
    lookup.clear();
    if (count <= kScanLimit) {
        lookup.shrink_to_fit();
        return;
    }
    std::size_t size = 16;
    while (size < count * 2)
        size *= 2;
    lookup.assign(size, Slot {});
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t relay = history.relays[i].relay;
        std::size_t at = slotOf(relay, mask);
        while (lookup[at].index != 0)
            at = (at + 1) & mask;
        lookup[at] = { relay, static_cast<std::uint32_t>(i + 1) };
    }
}

RelayHistory::RelayHistory()
{
    // Id 0 names no relay, so a zeroed RelayUse never passes for a real one.
    m_relayNames.emplace_back();
    m_relayUsers.push_back(0);
}

RelayHistory::~RelayHistory() = default;

void RelayHistory::attachStore(std::unique_ptr<HistoryStore> store, Notice notice)
{
    m_notice = std::move(notice);
    m_store.reset();
    if (!store)
        return;
    HistoryContents contents;
    if (!store->load(contents)) {
        if (m_notice)
            m_notice(store->problem());
        return;
    }

    m_stations.clear();
    m_relayIds.clear();
    m_relayNames.assign(1, std::string());
    m_relayUsers.assign(1, 0);
    clearPending();
    m_removeAll = false;

    for (auto& [id, name] : contents.relayNames) {
        if (id == 0)
            continue;
        if (id >= m_relayNames.size()) {
            m_relayNames.resize(id + 1);
            m_relayUsers.resize(id + 1, 0);
        }
        m_relayIds.emplace(name, id);
        m_relayNames[id] = std::move(name);
    }
    for (StoredStation& stored : contents.stations) {
        Entry entry;
        entry.id = stored.id;
        entry.history = std::move(stored.history);
        auto& relays = entry.history.relays;
        // A relay row whose name is missing cannot be shown: it is left out.
        relays.erase(std::remove_if(relays.begin(), relays.end(),
                         [this](const RelayUse& use) {
                             return use.relay == 0 || use.relay >= m_relayNames.size()
                                 || m_relayNames[use.relay].empty();
                         }),
            relays.end());
        entry.reindex();
        m_nextStationId = std::max(m_nextStationId, stored.id + 1);
        const auto [it, added] = m_stations.emplace(entry.history.callsign, std::move(entry));
        if (!added)
            continue;
        for (const RelayUse& use : it->second.history.relays)
            ++m_relayUsers[use.relay];
    }
    m_store = std::move(store);
}

std::uint32_t RelayHistory::relayId(std::string_view name)
{
    if (const auto it = m_relayIds.find(name); it != m_relayIds.end())
        return it->second;
    const auto id = static_cast<std::uint32_t>(m_relayNames.size());
    m_relayNames.emplace_back(name);
    m_relayUsers.push_back(0);
    m_relayIds.emplace(std::string(name), id);
    m_newRelayNames.push_back(id);
    return id;
}

void RelayHistory::releaseRelay(std::uint32_t relay)
{
    if (--m_relayUsers[relay] != 0)
        return;
    // A name no station uses is forgotten, so a feed of ever new names cannot grow memory.
    m_relayIds.erase(m_relayNames[relay]);
    m_relayNames[relay].clear();
    m_relayNames[relay].shrink_to_fit();
    m_removedRelayNames.push_back(relay);
}

void RelayHistory::markSaved(Entry& entry)
{
    entry.dirty = false;
    for (RelayUse& use : entry.history.relays)
        use.unsaved = false;
}

void RelayHistory::markDirty(Entry& entry)
{
    if (!entry.dirty) {
        entry.dirty = true;
        m_dirtyStations.push_back(&entry);
    }
}

void RelayHistory::recordBeacon(std::string_view callsign, std::string_view header, UtcSeconds now)
{
    readHeaderFacts(header, m_cleaned, m_facts);

    auto it = m_stations.find(callsign);
    if (it == m_stations.end()) {
        Entry entry;
        entry.id = m_nextStationId++;
        entry.history.callsign = callsign;
        entry.history.firstHeard = now;
        it = m_stations.emplace(std::string(callsign), std::move(entry)).first;
    }
    Entry& entry = it->second;
    StationHistory& history = entry.history;
    ++history.packets;
    history.lastHeard = now;
    if (m_facts.direct) {
        ++history.directPackets;
        history.lastDirect = now;
    }
    history.lastPath.assign(header.substr(0, kLastPathLimit));
    markDirty(entry);

    for (const std::string_view name : m_facts.relays) {
        const std::uint32_t relay = relayId(name);
        std::int64_t index = entry.find(relay);
        if (index < 0) {
            RelayUse fresh;
            fresh.relay = relay;
            fresh.firstHeard = now;
            index = static_cast<std::int64_t>(history.relays.size());
            entry.add(fresh);
            ++m_relayUsers[relay];
        }
        RelayUse& counts = history.relays[static_cast<std::size_t>(index)];
        ++counts.packets;
        counts.lastHeard = now;
        if (m_facts.via == HeardVia::Radio) {
            ++counts.radioPackets;
            counts.port = m_facts.port;
        } else if (m_facts.via == HeardVia::Internet) {
            ++counts.internetPackets;
        }
        counts.unsaved = true;
    }
}

void RelayHistory::setPosition(std::string_view callsign, const KnownPosition& position)
{
    const auto it = m_stations.find(callsign);
    if (it == m_stations.end() || !std::isfinite(position.latitude)
        || !std::isfinite(position.longitude))
        return;
    StationHistory& history = it->second.history;
    if (history.hasPosition && history.position.latitude == position.latitude
        && history.position.longitude == position.longitude
        && history.position.when == position.when)
        return;
    history.hasPosition = true;
    history.position = position;
    markDirty(it->second);
}

void RelayHistory::forget(TextMap::iterator it)
{
    Entry& entry = it->second;
    if (entry.dirty)
        std::erase(m_dirtyStations, &entry);
    for (const RelayUse& use : entry.history.relays)
        releaseRelay(use.relay);
    m_removedStations.push_back(entry.id);
    m_stations.erase(it);
}

void RelayHistory::deleteStation(std::string_view callsign)
{
    if (const auto it = m_stations.find(callsign); it != m_stations.end())
        forget(it);
}

void RelayHistory::deleteAll()
{
    m_stations.clear();
    m_relayIds.clear();
    // Ids are not given out again within a run; every name is gone.
    for (std::string& name : m_relayNames) {
        name.clear();
        name.shrink_to_fit();
    }
    std::fill(m_relayUsers.begin(), m_relayUsers.end(), 0);
    clearPending();
    m_removeAll = true;
}

void RelayHistory::clearPending()
{
    m_dirtyStations.clear();
    m_removedStations.clear();
    m_newRelayNames.clear();
    m_removedRelays.clear();
    m_removedRelayNames.clear();
}

const StationHistory* RelayHistory::station(std::string_view callsign) const
{
    const auto it = m_stations.find(callsign);
    return it == m_stations.end() ? nullptr : &it->second.history;
}

void RelayHistory::fail()
{
    if (m_notice)
        m_notice(m_store->problem());
    m_store.reset();
}

void RelayHistory::flush()
{
    for (int round = 0; round < 4; ++round) {
        HistoryBatch batch;
        batch.removeAll = m_removeAll;
        batch.removedStations = m_removedStations;
        for (const std::uint32_t id : m_newRelayNames) {
            // A name already forgotten again needs no row.
            if (!m_relayNames[id].empty())
                batch.newRelayNames.emplace_back(id, m_relayNames[id]);
        }
        for (Entry* entry : m_dirtyStations) {
            batch.stations.emplace_back(entry->id, &entry->history);
            for (const RelayUse& use : entry->history.relays) {
                if (use.unsaved)
                    batch.relays.emplace_back(entry->id, &use);
            }
        }
        batch.removedRelays = m_removedRelays;
        batch.removedRelayNames = m_removedRelayNames;
        if (batch.empty() || !m_store) {
            // Without a store there is nothing to write it to; it stays in memory.
            for (Entry* entry : m_dirtyStations) {
                markSaved(*entry);
            }
            clearPending();
            m_removeAll = false;
            return;
        }

        const bool written = m_store->write(batch);
        for (Entry* entry : m_dirtyStations) {
            markSaved(*entry);
        }
        clearPending();
        m_removeAll = false;
        if (!written) {
            fail();
            return;
        }

        const std::uint64_t used = m_store->usedBytes();
        if (!m_store->problem().empty()) {
            fail();
            return;
        }
        // Folding starts a tenth below the bound, so that the next batch does not cross it.
        if (used <= m_maxBytes - m_maxBytes / 10)
            return;
        foldOldest(used);
        if (!m_boundNoticeGiven) {
            m_boundNoticeGiven = true;
            if (m_notice)
                m_notice("History reached its bound of " + std::to_string(m_maxBytes / 1048576)
                    + " MB: the relays heard longest ago are now folded into their "
                      "station's totals");
        }
    }
}

void RelayHistory::foldOldest(std::uint64_t usedBytes)
{
    // Down to seven tenths of the bound, so that folding is not needed again at once.
    struct Candidate {
        UtcSeconds lastHeard;
        Entry* entry;
        std::uint32_t index;
    };
    std::vector<Candidate> candidates;
    for (auto& [callsign, entry] : m_stations) {
        for (std::uint32_t i = 0; i < entry.history.relays.size(); ++i)
            candidates.push_back({ entry.history.relays[i].lastHeard, &entry, i });
    }
    if (candidates.empty())
        return;
    const double keep = 0.7 * static_cast<double>(m_maxBytes) / static_cast<double>(usedBytes);
    std::size_t fold = candidates.size()
        - static_cast<std::size_t>(std::floor(keep * static_cast<double>(candidates.size())));
    fold = std::clamp<std::size_t>(fold, 1, candidates.size());
    std::nth_element(candidates.begin(), candidates.begin() + (fold - 1), candidates.end(),
        [](const Candidate& a, const Candidate& b) {
            return std::tie(a.lastHeard, a.entry, a.index)
                < std::tie(b.lastHeard, b.entry, b.index);
        });

    for (std::size_t c = 0; c < fold; ++c) {
        Entry& entry = *candidates[c].entry;
        RelayUse& use = entry.history.relays[candidates[c].index];
        entry.history.foldedPackets += use.packets;
        ++entry.history.foldedRelays;
        m_removedRelays.emplace_back(entry.id, use.relay);
        releaseRelay(use.relay);
        use.relay = 0; // marks it for removal below
        markDirty(entry);
    }
    for (Entry* entry : m_dirtyStations) {
        auto& relays = entry->history.relays;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < relays.size(); ++i) {
            if (relays[i].relay == 0)
                continue;
            if (kept != i) {
                relays[kept] = relays[i];
            }
            ++kept;
        }
        relays.resize(kept);
        entry->reindex();
    }
}

} // namespace relaywatch
