#include "history/RelayHistory.h"

#include "history/PackedRelays.h"
#include "stations/ByteHash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

namespace relaywatch {

namespace {

std::size_t slotOf(std::uint32_t relay, std::size_t mask)
{
    return (relay * 0x9E3779B1u) & mask;
}

// Both cache lines a use may lie across, as it is about to be written.
void prefetchUse(const RelayUses& uses, std::size_t at)
{
    const char* address = static_cast<const char*>(uses.address(at));
    __builtin_prefetch(address, 1);
    __builtin_prefetch(address + uses.recordBytes() - 1, 1);
}

// How many beacons of a batch ahead of its counting a beacon's station is fetched, the beacon
// is read and its station found: enough for the misses of several beacons to overlap, few
// enough that what was fetched is still in the cache when it is used.
constexpr std::size_t kFindAhead = 8;
constexpr std::size_t kReadAhead = 2 * kFindAhead;
constexpr std::size_t kFetchAhead = 3 * kFindAhead;
// Ahead records in use at once, a power of two above kFetchAhead.
constexpr std::size_t kAheadRing = 32;
static_assert(kAheadRing > kFetchAhead && (kAheadRing & (kAheadRing - 1)) == 0);

} // namespace

std::size_t RelayHistory::Entry::home(std::uint32_t relay) const
{
    return slotOf(relay, lookup.size() - 1);
}

std::int64_t RelayHistory::Entry::find(std::uint32_t relay) const
{
    if (lookup.empty())
        return -1;
    const std::size_t mask = lookup.size() - 1;
    const std::size_t count = history.relays.size();
    for (std::size_t at = slotOf(relay, mask);; at = (at + 1) & mask) {
        const std::uint16_t stored = lookup[at];
        if (stored == 0)
            return -1;
        for (std::size_t index = stored - 1u; index < count; index += kIndexSpan) {
            if (history.relays.relay(index) == relay)
                return static_cast<std::int64_t>(index);
        }
    }
}

void RelayHistory::Entry::add(const RelayUse& use)
{
    history.relays.push_back(use);
    const std::size_t count = history.relays.size();
    if (count * 4 > lookup.size() * 3) {
        reindex();
        return;
    }
    const std::size_t mask = lookup.size() - 1;
    std::size_t at = slotOf(use.relay, mask);
    while (lookup[at] != 0)
        at = (at + 1) & mask;
    lookup[at] = static_cast<std::uint16_t>((count - 1) % kIndexSpan + 1);
}

void RelayHistory::Entry::reindex()
{
    const std::size_t count = history.relays.size();
    std::size_t size = 8;
    while (count * 4 > size * 3)
        size *= 2;
    lookup.assign(size, 0);
    lookup.shrink_to_fit();
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = slotOf(history.relays.relay(i), mask);
        while (lookup[at] != 0)
            at = (at + 1) & mask;
        lookup[at] = static_cast<std::uint16_t>(i % kIndexSpan + 1);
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

    m_bySlot.clear();
    m_entries.clear();
    m_freePlaces.clear();
    m_stationIndex.clear();
    m_relayIndex.clear();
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
        if (!m_relayNames[id].empty() || name.empty())
            continue;
        m_relayIndex.insert(hashBytes(name), id);
        m_relayNames[id] = std::move(name);
    }
    for (StoredStation& stored : contents.stations) {
        Entry entry;
        entry.id = stored.id;
        entry.history = std::move(stored.history);
        auto& relays = entry.history.relays;
        // A relay row whose name is missing cannot be shown: it is left out.
        relays.keepIf([this](const RelayUse& use) {
            return use.relay != 0 && use.relay < m_relayNames.size()
                && !m_relayNames[use.relay].empty();
        });
        entry.reindex();
        m_nextStationId = std::max(m_nextStationId, stored.id + 1);
        const std::uint64_t hash = hashBytes(entry.history.callsign);
        if (findEntry(entry.history.callsign, hash))
            continue;
        const RelayUses& added = addEntry(std::move(entry), hash).history.relays;
        for (std::size_t i = 0; i < added.size(); ++i)
            ++m_relayUsers[added.relay(i)];
    }
    // A name no station uses (a run that ended between the batches of one flush) leaves the
    // file with the next batch.
    for (std::uint32_t id = 1; id < m_relayNames.size(); ++id) {
        if (!m_relayNames[id].empty() && m_relayUsers[id] == 0)
            forgetRelayName(id);
    }
    m_store = std::move(store);
}

RelayHistory::Entry* RelayHistory::findEntry(std::string_view callsign, std::uint64_t hash) const
{
    const std::int64_t place = m_stationIndex.find(callsign, hash,
        [this](std::uint32_t at) -> std::string_view { return m_entries[at]->history.callsign; });
    return place < 0 ? nullptr : m_entries[static_cast<std::size_t>(place)].get();
}

RelayHistory::Entry& RelayHistory::addEntry(Entry entry, std::uint64_t hash)
{
    std::uint32_t place;
    if (!m_freePlaces.empty()) {
        place = m_freePlaces.back();
        m_freePlaces.pop_back();
    } else {
        place = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    entry.place = place;
    m_entries[place] = std::make_unique<Entry>(std::move(entry));
    m_stationIndex.insert(hash, place);
    return *m_entries[place];
}

std::uint32_t RelayHistory::relayId(std::string_view name)
{
    const std::uint64_t hash = hashBytes(name);
    const std::int64_t found = m_relayIndex.find(
        name, hash, [this](std::uint32_t id) -> std::string_view { return m_relayNames[id]; });
    if (found >= 0)
        return static_cast<std::uint32_t>(found);
    const auto id = static_cast<std::uint32_t>(m_relayNames.size());
    m_relayNames.emplace_back(name);
    m_relayUsers.push_back(0);
    m_relayIndex.insert(hash, id);
    m_newRelayNames.push_back(id);
    return id;
}

void RelayHistory::releaseRelay(std::uint32_t relay)
{
    // A name no station uses is forgotten, so a feed of ever new names cannot grow memory.
    if (--m_relayUsers[relay] == 0)
        forgetRelayName(relay);
}

void RelayHistory::forgetRelayName(std::uint32_t relay)
{
    m_relayIndex.erase(hashBytes(m_relayNames[relay]), relay);
    m_relayNames[relay].clear();
    m_relayNames[relay].shrink_to_fit();
    m_removedRelayNames.push_back(relay);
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
    recordOne(-1, callsign, header, now);
}

void RelayHistory::recordBeacon(
    std::string_view callsign, std::string_view header, std::string_view cleaned, UtcSeconds now)
{
    readHeaderFacts(header, cleaned, m_facts);
    recordOne(-1, callsign, header, now);
}

void RelayHistory::recordBeacon(int slot, std::string_view callsign, std::string_view header,
    std::string_view cleaned, UtcSeconds now)
{
    readHeaderFacts(header, cleaned, m_facts);
    recordOne(slot, callsign, header, now);
}

void RelayHistory::recordOne(
    int slot, std::string_view callsign, std::string_view header, UtcSeconds now)
{
    // The batch's steps for a single beacon, one right after the other.
    takeFacts(slot, callsign, header, now, m_one);
    findAhead(m_one);
    countAhead(m_one);
}

RelayHistory::Entry& RelayHistory::entryInSlot(int slot, std::string_view callsign, UtcSeconds now)
{
    if (slot < 0)
        return entryFor(callsign, now);
    const auto at = static_cast<std::size_t>(slot);
    if (at >= m_bySlot.size())
        m_bySlot.resize(at + 1, nullptr);
    Entry* entry = m_bySlot[at];
    // The slot may hold another station since: Delete, or a list loaded anew.
    if (!entry || entry->history.callsign != callsign)
        m_bySlot[at] = entry = &entryFor(callsign, now);
    return *entry;
}

void RelayHistory::recordBeacons(const BeaconBatch& batch)
{
    // Four steps a few beacons apart, so that the cache misses of several beacons overlap:
    // the station its slot held is fetched; the beacon is read and its relays named, and where
    // that station keeps their uses is fetched; its station is found for certain and the uses
    // are fetched; it is counted. Each step runs in the batch's order, so stations and relay
    // names are added in the same order as one by one, and counting finds every use anew.
    const std::size_t count = batch.size();
    if (m_ahead.size() < kAheadRing)
        m_ahead.resize(kAheadRing);
    const auto ahead = [&](std::size_t i) -> Ahead& { return m_ahead[i & (kAheadRing - 1)]; };
    const auto fetchStation = [&](std::size_t i) {
        const int slot = batch[i].slot;
        const Entry* entry = nullptr;
        if (slot >= 0 && static_cast<std::size_t>(slot) < m_bySlot.size())
            entry = m_bySlot[static_cast<std::size_t>(slot)];
        if (entry) {
            __builtin_prefetch(&entry->history.callsign);
            __builtin_prefetch(&entry->history.lastPath);
            __builtin_prefetch(&entry->history.relays);
            __builtin_prefetch(&entry->lookup);
        }
        ahead(i).slotHeld = entry;
    };
    const auto step = [&](std::size_t i) {
        if (i + kFetchAhead < count)
            fetchStation(i + kFetchAhead);
        if (i + kReadAhead < count)
            readAhead(batch[i + kReadAhead], ahead(i + kReadAhead));
        if (i + kFindAhead < count)
            findAhead(ahead(i + kFindAhead));
        if (i < count)
            countAhead(ahead(i));
    };
    for (std::size_t i = 0; i < std::min(count, kFetchAhead); ++i)
        fetchStation(i);
    for (std::size_t i = 0; i < std::min(count, kReadAhead); ++i)
        readAhead(batch[i], ahead(i));
    for (std::size_t i = 0; i < std::min(count, kFindAhead); ++i)
        findAhead(ahead(i));
    for (std::size_t i = 0; i < count; ++i)
        step(i);
}

void RelayHistory::takeFacts(
    int slot, std::string_view callsign, std::string_view header, UtcSeconds now, Ahead& ahead)
{
    ahead.slot = slot;
    ahead.callsign = callsign;
    ahead.header = header;
    ahead.now = now;
    ahead.via = m_facts.via;
    ahead.port = m_facts.port;
    ahead.direct = m_facts.direct;
    ahead.relays.clear();
    for (const std::string_view name : m_facts.relays)
        ahead.relays.push_back(relayId(name));
}

void RelayHistory::readAhead(const BeaconBatch::Beacon& beacon, Ahead& ahead)
{
    readHeaderFacts(beacon.header, beacon.cleaned, m_facts);
    takeFacts(beacon.slot, beacon.callsign, beacon.header, beacon.now, ahead);
    // The station its slot held is most likely its own.
    if (const Entry* entry = ahead.slotHeld) {
        if (!entry->lookup.empty()) {
            for (const std::uint32_t relay : ahead.relays)
                __builtin_prefetch(&entry->lookup[entry->home(relay)]);
        }
        __builtin_prefetch(entry->history.lastPath.data(), 1);
    }
}

void RelayHistory::findAhead(Ahead& ahead)
{
    Entry& entry = entryInSlot(ahead.slot, ahead.callsign, ahead.now);
    ahead.entry = &entry;
    if (entry.lookup.empty())
        return;
    // The use a lookup starts with is most likely the one; counting makes sure.
    const auto& relays = entry.history.relays;
    for (const std::uint32_t relay : ahead.relays) {
        const std::uint16_t stored = entry.lookup[entry.home(relay)];
        if (stored != 0 && stored <= relays.size())
            prefetchUse(relays, stored - 1u);
    }
}

void RelayHistory::countAhead(Ahead& ahead)
{
    Entry& entry = *ahead.entry;
    StationHistory& history = entry.history;
    ++history.packets;
    history.lastHeard = ahead.now;
    if (ahead.direct) {
        ++history.directPackets;
        history.lastDirect = ahead.now;
    }
    history.lastPath.assign(ahead.header.substr(0, kLastPathLimit));
    markDirty(entry);

    for (const std::uint32_t relay : ahead.relays) {
        std::int64_t index = entry.find(relay);
        if (index < 0) {
            RelayUse fresh;
            fresh.relay = relay;
            fresh.firstHeard = ahead.now;
            index = static_cast<std::int64_t>(history.relays.size());
            entry.add(fresh);
            ++m_relayUsers[relay];
        }
        history.relays.count(static_cast<std::size_t>(index), ahead.now,
            ahead.via == HeardVia::Radio, ahead.via == HeardVia::Internet, ahead.port);
    }
}

RelayHistory::Entry& RelayHistory::entryFor(std::string_view callsign, UtcSeconds now)
{
    const std::uint64_t hash = hashBytes(callsign);
    if (Entry* found = findEntry(callsign, hash))
        return *found;
    Entry fresh;
    fresh.id = m_nextStationId++;
    fresh.history.callsign = callsign;
    fresh.history.firstHeard = now;
    return addEntry(std::move(fresh), hash);
}

void RelayHistory::setPosition(std::string_view callsign, const KnownPosition& position)
{
    Entry* entry = findEntry(callsign, hashBytes(callsign));
    if (!entry || !std::isfinite(position.latitude) || !std::isfinite(position.longitude))
        return;
    StationHistory& history = entry->history;
    if (history.hasPosition && history.position.latitude == position.latitude
        && history.position.longitude == position.longitude
        && history.position.when == position.when)
        return;
    history.hasPosition = true;
    history.position = position;
    markDirty(*entry);
}

void RelayHistory::forget(Entry& entry)
{
    if (entry.dirty) {
        const auto at = std::find(m_dirtyStations.begin(), m_dirtyStations.end(), &entry);
        if (static_cast<std::size_t>(at - m_dirtyStations.begin()) < m_roundLeft)
            --m_roundLeft;
        m_dirtyStations.erase(at);
    }
    const RelayUses& relays = entry.history.relays;
    for (std::size_t i = 0; i < relays.size(); ++i)
        releaseRelay(relays.relay(i));
    m_removedStations.push_back(entry.id);
    m_stationIndex.erase(hashBytes(entry.history.callsign), entry.place);
    std::replace(m_bySlot.begin(), m_bySlot.end(), &entry, static_cast<Entry*>(nullptr));
    const std::uint32_t place = entry.place;
    m_entries[place].reset();
    m_freePlaces.push_back(place);
}

void RelayHistory::deleteStation(std::string_view callsign)
{
    if (Entry* entry = findEntry(callsign, hashBytes(callsign)))
        forget(*entry);
}

void RelayHistory::deleteAll()
{
    m_bySlot.clear();
    m_entries.clear();
    m_freePlaces.clear();
    m_stationIndex.clear();
    m_relayIndex.clear();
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
    m_roundLeft = 0;
    m_roundOpen = false;
    m_removedStations.clear();
    m_newRelayNames.clear();
    m_removedRelayNames.clear();
    m_shrunk = false;
}

const StationHistory* RelayHistory::station(std::string_view callsign) const
{
    const Entry* entry = findEntry(callsign, hashBytes(callsign));
    return entry ? &entry->history : nullptr;
}

void RelayHistory::fail()
{
    if (m_notice)
        m_notice(m_store->problem());
    m_store.reset();
}

HistoryBatch RelayHistory::takeBatch()
{
    HistoryBatch batch;
    batch.removeAll = m_removeAll;
    batch.removedStations.swap(m_removedStations);
    // Every new name goes with the first part, before any row that uses it.
    for (const std::uint32_t id : m_newRelayNames) {
        // A name already forgotten again needs no row.
        if (!m_relayNames[id].empty())
            batch.newRelayNames.emplace_back(id, m_relayNames[id]);
    }
    m_newRelayNames.clear();
    m_removeAll = false;

    std::size_t taken = 0;
    std::size_t bytes = 0;
    while (taken < m_roundLeft && bytes < kBatchBytes) {
        Entry& entry = *m_dirtyStations[taken++];
        const StationHistory& from = entry.history;
        StationRow& row = batch.stations.emplace_back();
        row.id = entry.id;
        // Everything but the relay list, which goes packed.
        StationHistory& to = row.station;
        to.callsign = from.callsign;
        to.packets = from.packets;
        to.firstHeard = from.firstHeard;
        to.lastHeard = from.lastHeard;
        to.directPackets = from.directPackets;
        to.lastDirect = from.lastDirect;
        to.lastPath = from.lastPath;
        to.hasPosition = from.hasPosition;
        to.position = from.position;
        to.foldedRelays = from.foldedRelays;
        to.foldedPackets = from.foldedPackets;
        packRelays(from.relays, row.relays);
        bytes += sizeof(StationRow) + row.relays.size() + to.callsign.size() + to.lastPath.size();
        entry.dirty = false;
    }
    m_dirtyStations.erase(
        m_dirtyStations.begin(), m_dirtyStations.begin() + static_cast<std::ptrdiff_t>(taken));
    m_roundLeft -= taken;
    batch.more = m_roundLeft > 0;
    if (m_roundLeft == 0) {
        // Names no station uses go once every row of the round is written, so that no row
        // the file still holds loses a name it needs.
        batch.removedRelayNames.swap(m_removedRelayNames);
        batch.shrunk = m_shrunk;
        m_shrunk = false;
    }
    return batch;
}

bool RelayHistory::storeFailed()
{
    if (!m_store)
        return true;
    if (m_store->problem().empty())
        return false;
    fail();
    return true;
}

void RelayHistory::flush()
{
    if (!m_store) {
        // Without a store there is nothing to write it to; it stays in memory.
        for (Entry* entry : m_dirtyStations)
            entry->dirty = false;
        clearPending();
        m_removeAll = false;
        return;
    }
    // Everything changed so far belongs to this round, a round still being written included.
    beginRound();
    writeRound();
}

void RelayHistory::continueFlush()
{
    if (m_roundOpen && m_store)
        writeRound();
}

void RelayHistory::writeRound()
{
    for (int folds = 0; m_roundOpen;) {
        if (storeFailed())
            return;
        // Still writing the last part: the rest goes when it is done.
        if (m_store->busy())
            return;
        HistoryBatch batch = takeBatch();
        m_roundOpen = m_roundLeft > 0;
        if (!batch.empty() && !m_store->write(std::move(batch))) {
            fail();
            return;
        }
        if (m_roundOpen)
            continue;

        // The round is written: the size bound is checked.
        std::uint64_t used = m_store->usedBytes();
        if (storeFailed())
            return;
        // Folding starts a tenth below the bound, so that the next batch does not cross it.
        const std::uint64_t foldAbove = m_maxBytes - m_maxBytes / 10;
        if (used <= foldAbove)
            return;
        // A store that writes in the background knows its size once it has caught up.
        m_store->settle();
        used = m_store->usedBytes();
        if (storeFailed())
            return;
        if (used <= foldAbove)
            return;
        foldOldest(used);
        if (!m_boundNoticeGiven) {
            m_boundNoticeGiven = true;
            if (m_notice)
                m_notice("History reached its bound of " + std::to_string(m_maxBytes / 1048576)
                    + " MB: the relays heard longest ago are now folded into their "
                      "station's totals");
        }
        // The stations folded go as a round of their own; after a few folds, with the next
        // flush.
        if (++folds == kFoldsAFlush)
            return;
        beginRound();
    }
}

void RelayHistory::beginRound()
{
    m_roundLeft = m_dirtyStations.size();
    m_roundOpen = true;
    // In the order of their rows in the file, so that each batch rewrites few of its pages.
    std::sort(m_dirtyStations.begin(), m_dirtyStations.end(),
        [](const Entry* a, const Entry* b) { return a->id < b->id; });
}

void RelayHistory::flushAndWait()
{
    // The last part may still be written when the first flush comes; a round written in
    // parts waits for each.
    for (int round = 0; round < 2 && m_store; ++round) {
        flush();
        while (m_store) {
            m_store->settle();
            if (!m_roundOpen)
                break;
            writeRound();
        }
    }
    if (m_store && !m_store->problem().empty())
        fail();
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
    for (const auto& entry : m_entries) {
        if (!entry)
            continue;
        const RelayUses& relays = entry->history.relays;
        for (std::uint32_t i = 0; i < relays.size(); ++i)
            candidates.push_back({ relays[i].lastHeard, entry.get(), i });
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
        const RelayUse use = entry.history.relays[candidates[c].index];
        entry.history.foldedPackets += use.packets;
        ++entry.history.foldedRelays;
        releaseRelay(use.relay);
        entry.history.relays.setRelay(candidates[c].index, 0); // marks it for removal below
        markDirty(entry);
    }
    m_shrunk = true;
    for (Entry* entry : m_dirtyStations) {
        entry->history.relays.keepIf([](const RelayUse& use) { return use.relay != 0; });
        entry->reindex();
    }
}

} // namespace relaywatch
