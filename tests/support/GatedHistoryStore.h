#pragma once

#include "history/HistoryStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace relaywatch {

// What a GatedHistoryStore's writes wait at: the test opens and closes it, makes the writes
// fail, says what the store takes, and sees what was written.
struct HistoryGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    bool fail = false;
    // The store's problem once a write failed.
    std::string failure = "rwatch.db: disk I/O error: relay history is not saved in this run";
    int entered = 0;
    std::uint64_t used = 0; // what the store says it takes
    std::vector<HistoryBatch> written;

    // Waits (bounded) until writes have entered the store count times.
    bool waitForEntered(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= count; });
    }
    void setOpen(bool value)
    {
        {
            const std::lock_guard lock(mutex);
            open = value;
        }
        changed.notify_all();
    }
};

// A store whose writes wait at a gate the test opens, and that keeps what it was given.
class GatedHistoryStore : public HistoryStore {
public:
    explicit GatedHistoryStore(std::shared_ptr<HistoryGate> gate)
        : m_gate(std::move(gate))
    {
    }
    bool load(HistoryContents& contents) override
    {
        contents = {};
        return true;
    }
    bool write(HistoryBatch batch) override
    {
        std::unique_lock lock(m_gate->mutex);
        ++m_gate->entered;
        m_gate->changed.notify_all();
        m_gate->changed.wait(lock, [this] { return m_gate->open; });
        if (m_gate->fail) {
            m_problem = m_gate->failure;
            return false;
        }
        m_gate->written.push_back(std::move(batch));
        return true;
    }
    std::uint64_t usedBytes() override
    {
        const std::lock_guard lock(m_gate->mutex);
        return m_gate->used;
    }
    std::string problem() const override
    {
        const std::lock_guard lock(m_gate->mutex);
        return m_problem;
    }

private:
    std::shared_ptr<HistoryGate> m_gate;
    std::string m_problem;
};

} // namespace relaywatch
