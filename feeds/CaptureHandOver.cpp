/*
 * Batches pass from the worker's thread to the taking thread through a queue, and spent ones come
 * back for reuse. One mutex guards both lists, the counts and the end and stop flags. put() blocks
 * while the queue is full, until take() makes room or stop() ends the wait.
 */
#include "feeds/CaptureHandOver.h"

#include <utility>

namespace relaywatch {

CaptureHandOver::CaptureHandOver(std::size_t limit)
    : m_limit(limit)
{
}

std::unique_ptr<CaptureBatch> CaptureHandOver::emptyBatch()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_spent.empty()) {
            std::unique_ptr<CaptureBatch> batch = std::move(m_spent.back());
            m_spent.pop_back();
            // Only the size is reset; the old packets stay in place so that their text buffers can
            // be filled again.
            batch->size = 0;
            return batch;
        }
    }
    return std::make_unique<CaptureBatch>();
}

bool CaptureHandOver::put(
    std::unique_ptr<CaptureBatch> batch, const CaptureCounts& counts, bool& wasEmpty)
{
    std::unique_lock lock(m_mutex);
    // The limit is tested before the batch is added, so the queue can overshoot: with limit 4096
    // and 4095 queued, a batch of 100 still goes in, making 4195.
    m_room.wait(lock, [this] { return m_stopped || m_queuedPackets < m_limit; });
    if (m_stopped)
        return false;
    wasEmpty = m_queued.empty();
    m_queuedPackets += batch->size;
    m_queued.pushBack() = std::move(batch);
    m_counts = counts;
    return true;
}

void CaptureHandOver::end(const CaptureCounts& counts, const std::string& error)
{
    std::lock_guard lock(m_mutex);
    m_counts = counts;
    m_error = error;
    // Set under the same lock as the error and counts, so whoever sees ended() finds both final.
    m_ended = true;
}

bool CaptureHandOver::stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::unique_ptr<CaptureBatch> CaptureHandOver::take()
{
    std::unique_ptr<CaptureBatch> batch;
    {
        std::lock_guard lock(m_mutex);
        if (m_queued.empty())
            return batch;
        batch = std::move(m_queued.front());
        m_queued.popFront();
        m_queuedPackets -= batch->size;
    }
    m_room.notify_one();
    return batch;
}

void CaptureHandOver::giveBack(std::unique_ptr<CaptureBatch> batch)
{
    std::lock_guard lock(m_mutex);
    m_spent.push_back(std::move(batch));
}

void CaptureHandOver::stop()
{
    {
        // Without the lock, put() could test the flag just before it changes, miss the
        // notification and sleep on.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_room.notify_all();
}

std::size_t CaptureHandOver::queuedPackets() const
{
    std::lock_guard lock(m_mutex);
    return m_queuedPackets;
}

CaptureCounts CaptureHandOver::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

bool CaptureHandOver::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

std::string CaptureHandOver::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

} // namespace relaywatch
