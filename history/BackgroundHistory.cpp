#include "history/BackgroundHistory.h"

namespace relaywatch {

BackgroundHistory::BackgroundHistory()
    : m_current(newBatch())
{
    // Every batch there can be at once: the one kept, those queued and the one being counted.
    // Handing over then never allocates.
    for (std::size_t i = 0; i < kQueueBound + 1; ++i)
        m_spare.push_back(newBatch());
    m_thread = std::thread([this] { run(); });
}

BackgroundHistory::~BackgroundHistory()
{
    handOver([](RelayHistory& history) { history.flushAndWait(); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundHistory::attachStore(std::unique_ptr<HistoryStore> store, Notice notice)
{
    m_notice = std::move(notice);
    // The store is handed over by a shared pointer, as a std::function must be copyable; only
    // the counting thread takes it.
    auto held = std::make_shared<std::unique_ptr<HistoryStore>>(std::move(store));
    handOver([this, held](RelayHistory& history) {
        history.attachStore(std::move(*held), [this](const std::string& text) {
            // On the counting thread, with m_mutex free: RelayHistory calls it while counting.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_notices.push_back(text);
        });
    });
    waitIdle(false);
    giveNotices();
}

void BackgroundHistory::setMaxBytes(std::uint64_t maxBytes)
{
    m_maxBytes = maxBytes;
    handOver([maxBytes](RelayHistory& history) { history.setMaxBytes(maxBytes); });
}

void BackgroundHistory::setPosition(std::string_view callsign, const KnownPosition& position)
{
    handOver([name = std::string(callsign), position](
                 RelayHistory& history) { history.setPosition(name, position); });
}

void BackgroundHistory::rememberPositions(std::vector<FoundPosition> found, UtcSeconds now)
{
    if (found.empty())
        return;
    handOver([found = std::move(found), now](
                 RelayHistory& history) { relaywatch::rememberPositions(history, found, now); });
}

void BackgroundHistory::deleteStation(std::string_view callsign)
{
    handOver(
        [name = std::string(callsign)](RelayHistory& history) { history.deleteStation(name); });
}

void BackgroundHistory::deleteAll()
{
    handOver([](RelayHistory& history) { history.deleteAll(); });
}

void BackgroundHistory::flush()
{
    handOver([](RelayHistory& history) { history.flush(); });
    giveNotices();
}

void BackgroundHistory::flushAndWait()
{
    handOver([](RelayHistory& history) { history.flushAndWait(); });
    waitIdle(false);
    giveNotices();
}

std::unique_ptr<BeaconBatch> BackgroundHistory::newBatch()
{
    auto batch = std::make_unique<BeaconBatch>();
    batch->reserve(kBatchBeacons, kBatchBeacons * kBeaconTextBytes);
    return batch;
}

void BackgroundHistory::handOverBatch()
{
    handOver(Change());
}

void BackgroundHistory::handOver(Change change)
{
    Work work;
    if (!m_current->empty())
        work.batch = std::move(m_current);
    work.change = std::move(change);
    if (!work.batch && !work.change)
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Far behind: wait for the counting thread rather than keep more (nothing is dropped).
        // Not while this thread reads, as the counting waits for the read to end.
        m_changed.wait(lock, [this] { return m_queue.size() < kQueueBound || m_readDepth > 0; });
        m_queue.push_back(std::move(work));
        if (!m_current) {
            if (m_spare.empty()) {
                m_current = newBatch();
            } else {
                m_current = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
    }
    m_changed.notify_all();
}

void BackgroundHistory::waitIdle(bool reading)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_counting; });
    m_reading = reading;
}

void BackgroundHistory::endReading()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = false;
    }
    m_changed.notify_all();
}

void BackgroundHistory::giveNotices()
{
    std::vector<std::string> notices;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notices.swap(m_notices);
    }
    if (!m_notice)
        return;
    for (const std::string& notice : notices)
        m_notice(notice);
}

BackgroundHistory::ReadGuard::ReadGuard(BackgroundHistory& owner)
    : m_owner(owner)
{
    // A read within a read: the counting waits already, and everything is counted but what
    // was handed over meanwhile, which the outer read does not wait for either.
    if (m_owner.m_readDepth++ > 0)
        return;
    if (!m_owner.m_current->empty())
        m_owner.handOverBatch();
    m_owner.waitIdle(true);
    try {
        m_owner.giveNotices();
    } catch (...) {
        --m_owner.m_readDepth;
        m_owner.endReading();
        throw;
    }
}

BackgroundHistory::ReadGuard::~ReadGuard()
{
    if (--m_owner.m_readDepth == 0)
        m_owner.endReading();
}

void BackgroundHistory::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True while a flush has batches left for a store still writing the last one.
    bool flushUnfinished = false;
    for (;;) {
        const auto ready = [this] { return m_stopping || (!m_queue.empty() && !m_reading); };
        if (flushUnfinished)
            m_changed.wait_for(lock, kFlushPoll, ready);
        else
            m_changed.wait(lock, ready);
        if (m_queue.empty()) {
            if (m_stopping)
                return; // everything counted
            if (m_reading)
                continue; // the history is the caller's meanwhile
            // Nothing to count: the flush goes on if the store is done with its last batch.
            m_counting = true;
            lock.unlock();
            m_history.continueFlush();
            flushUnfinished = m_history.flushUnfinished();
            lock.lock();
            m_counting = false;
            m_changed.notify_all();
            continue;
        }
        Work work = std::move(m_queue.front());
        m_queue.pop_front();
        m_counting = true;
        lock.unlock();
        m_changed.notify_all(); // room in the queue

        if (work.batch) {
            m_history.recordBeacons(*work.batch);
            work.batch->clear();
        }
        if (work.change)
            work.change(m_history);
        if (flushUnfinished)
            m_history.continueFlush();
        flushUnfinished = m_history.flushUnfinished();
        m_saving.store(m_history.saving(), std::memory_order_release);

        lock.lock();
        if (work.batch)
            m_spare.push_back(std::move(work.batch));
        m_counting = false;
        m_changed.notify_all();
    }
}

} // namespace relaywatch
