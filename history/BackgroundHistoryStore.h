#pragma once

#include "history/HistoryStore.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace relaywatch {

// A store that writes through another one on a thread of its own, so that the caller's thread
// does not wait for the disk. write() hands the batch over and returns; while the writer is
// still at it, busy() says so and the caller keeps its next changes until it is done (a
// write() then would wait for it). So one batch at most is ever in hand, and a writer stuck
// on the disk never holds up a caller that asks busy() first. A failure of the store below
// is reported (problem(), false from the next write()) and nothing more is written.
// Destroying it writes what was handed over first.
class BackgroundHistoryStore : public HistoryStore {
public:
    explicit BackgroundHistoryStore(std::unique_ptr<HistoryStore> store);
    ~BackgroundHistoryStore() override;
    BackgroundHistoryStore(const BackgroundHistoryStore&) = delete;
    BackgroundHistoryStore& operator=(const BackgroundHistoryStore&) = delete;

    bool load(HistoryContents& contents) override;
    bool write(HistoryBatch batch) override;
    // As the store below said after the last batch it wrote.
    std::uint64_t usedBytes() override;
    std::string problem() const override;
    bool busy() const override;
    void settle() override;

private:
    void run();

    std::unique_ptr<HistoryStore> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Handed over, not yet taken by the writer; and the one the writer is at.
    std::optional<HistoryBatch> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::string m_problem;
    std::uint64_t m_usedBytes = 0;
    std::thread m_writer;
};

} // namespace relaywatch
