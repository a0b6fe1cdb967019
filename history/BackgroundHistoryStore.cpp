#include "history/BackgroundHistoryStore.h"

namespace relaywatch {

BackgroundHistoryStore::BackgroundHistoryStore(std::unique_ptr<HistoryStore> store)
    : m_store(std::move(store))
{
    m_usedBytes = m_store->usedBytes();
    m_problem = m_store->problem();
    m_failed = !m_problem.empty();
    m_writer = std::thread([this] { run(); });
}

BackgroundHistoryStore::~BackgroundHistoryStore()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

bool BackgroundHistoryStore::load(HistoryContents& contents)
{
    settle();
    // The writer is idle and touches the store below only for a batch handed over later.
    const bool loaded = m_store->load(contents);
    const std::lock_guard lock(m_mutex);
    if (!loaded) {
        m_failed = true;
        m_problem = m_store->problem();
    } else {
        m_usedBytes = m_store->usedBytes();
    }
    return loaded;
}

BackgroundHistoryStore::Snapshot BackgroundHistoryStore::copyOf(const HistoryBatch& batch)
{
    Snapshot copy;
    copy.removeAll = batch.removeAll;
    copy.removedStations = batch.removedStations;
    copy.newRelayNames = batch.newRelayNames;
    copy.stations.reserve(batch.stations.size());
    for (const auto& [id, history] : batch.stations) {
        // The station's row alone: its relays come as rows of their own.
        StationHistory row;
        row.callsign = history->callsign;
        row.packets = history->packets;
        row.firstHeard = history->firstHeard;
        row.lastHeard = history->lastHeard;
        row.directPackets = history->directPackets;
        row.lastDirect = history->lastDirect;
        row.lastPath = history->lastPath;
        row.hasPosition = history->hasPosition;
        row.position = history->position;
        row.foldedRelays = history->foldedRelays;
        row.foldedPackets = history->foldedPackets;
        copy.stations.emplace_back(id, std::move(row));
    }
    copy.relays.reserve(batch.relays.size());
    for (const auto& [id, use] : batch.relays)
        copy.relays.emplace_back(id, *use);
    copy.removedRelays = batch.removedRelays;
    copy.removedRelayNames = batch.removedRelayNames;
    return copy;
}

bool BackgroundHistoryStore::write(const HistoryBatch& batch)
{
    Snapshot copy = copyOf(batch);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting || m_failed; });
    if (m_failed)
        return false;
    m_waiting = std::move(copy);
    lock.unlock();
    m_changed.notify_all();
    return true;
}

std::uint64_t BackgroundHistoryStore::usedBytes()
{
    const std::lock_guard lock(m_mutex);
    return m_usedBytes;
}

std::string BackgroundHistoryStore::problem() const
{
    const std::lock_guard lock(m_mutex);
    return m_problem;
}

void BackgroundHistoryStore::settle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_busy; });
}

void BackgroundHistoryStore::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting)
            return; // stopping, and everything handed over is written
        Snapshot snapshot = std::move(*m_waiting);
        m_waiting.reset();
        const bool skip = m_failed;
        m_busy = !skip;
        lock.unlock();
        m_changed.notify_all();
        if (skip) {
            lock.lock();
            continue;
        }

        HistoryBatch batch;
        batch.removeAll = snapshot.removeAll;
        batch.removedStations = std::move(snapshot.removedStations);
        batch.newRelayNames = std::move(snapshot.newRelayNames);
        batch.stations.reserve(snapshot.stations.size());
        for (const auto& [id, row] : snapshot.stations)
            batch.stations.emplace_back(id, &row);
        batch.relays.reserve(snapshot.relays.size());
        for (const auto& [id, use] : snapshot.relays)
            batch.relays.emplace_back(id, &use);
        batch.removedRelays = std::move(snapshot.removedRelays);
        batch.removedRelayNames = std::move(snapshot.removedRelayNames);
        const bool written = m_store->write(batch);
        const std::uint64_t used = written ? m_store->usedBytes() : 0;
        std::string problem = m_store->problem();

        lock.lock();
        m_busy = false;
        if (!written || !problem.empty()) {
            m_failed = true;
            m_problem = problem.empty() ? std::string("relay history could not be written")
                                        : std::move(problem);
        } else {
            m_usedBytes = used;
        }
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
}

} // namespace relaywatch
