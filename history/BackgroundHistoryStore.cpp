/*
 * Moves the writes of the store below to a writer thread through a slot for one batch: write()
 * fills m_waiting, and run() takes it, writes it with the mutex free and records how it went.
 * m_mutex guards the slot, the flags and the kept size and problem, so usedBytes() and problem()
 * answer without touching the store below. Once set, m_failed stays set.
 */
#include "history/BackgroundHistoryStore.h"

#include <utility>

namespace relaywatch {

BackgroundHistoryStore::BackgroundHistoryStore(std::unique_ptr<HistoryStore> store)
    : m_store(std::move(store))
{
    // Read without the lock, as the writer does not run yet. It must start last, since run() uses
    // these fields.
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
    const std::uint64_t used = loaded ? m_store->usedBytes() : 0;
    const std::lock_guard lock(m_mutex);
    if (!loaded) {
        m_failed = true;
        m_problem = m_store->problem();
    } else {
        m_usedBytes = used;
    }
    return loaded;
}

bool BackgroundHistoryStore::write(HistoryBatch batch)
{
    std::unique_lock lock(m_mutex);
    // A failure ends the wait too; the batch is then dropped and the caller gets false.
    m_changed.wait(lock, [this] { return (!m_waiting && !m_writing) || m_failed; });
    if (m_failed)
        return false;
    m_waiting = std::move(batch);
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

bool BackgroundHistoryStore::busy() const
{
    const std::lock_guard lock(m_mutex);
    // False after a failure, so a caller that asks first goes on to write() and learns of it
    // there.
    return !m_failed && (m_waiting || m_writing);
}

void BackgroundHistoryStore::settle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

void BackgroundHistoryStore::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting)
            return; // stopping, and everything handed over is written
        HistoryBatch batch = std::move(*m_waiting);
        // A moved-from optional still holds a value: without the reset the loop would write the
        // emptied batch next.
        m_waiting.reset();
        m_writing = true;
        lock.unlock();

        const bool written = m_store->write(std::move(batch));
        const std::uint64_t used = written ? m_store->usedBytes() : 0;
        std::string problem = m_store->problem();

        lock.lock();
        m_writing = false;
        if (!written || !problem.empty()) {
            m_failed = true;
            m_problem = problem.empty() ? std::string("relay history could not be written")
                                        : std::move(problem);
        } else {
            m_usedBytes = used;
        }
        m_changed.notify_all();
    }
}

} // namespace relaywatch
