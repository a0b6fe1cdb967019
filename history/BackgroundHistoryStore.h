#pragma once

#include "history/HistoryStore.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace relaywatch {

// A store that writes through another one on a thread of its own, so that the caller's
// thread does not wait for the disk. write() copies the batch and hands it over; while one
// batch still waits for the writer, the next write() waits for it, so no more than two
// batches are ever unwritten. Batches are written in the order they came. A failure of the
// store below is reported (false from the next write(), problem()) and everything after it is
// dropped. Destroying it writes what was handed over first.
class BackgroundHistoryStore : public HistoryStore {
public:
    explicit BackgroundHistoryStore(std::unique_ptr<HistoryStore> store);
    ~BackgroundHistoryStore() override;
    BackgroundHistoryStore(const BackgroundHistoryStore&) = delete;
    BackgroundHistoryStore& operator=(const BackgroundHistoryStore&) = delete;

    bool load(HistoryContents& contents) override;
    bool write(const HistoryBatch& batch) override;
    // As the store below said after the last batch it wrote.
    std::uint64_t usedBytes() override;
    std::string problem() const override;
    void settle() override;

private:
    // A batch with its own copies of the rows.
    struct Snapshot {
        bool removeAll = false;
        std::vector<std::uint32_t> removedStations;
        std::vector<std::pair<std::uint32_t, std::string>> newRelayNames;
        std::vector<std::pair<std::uint32_t, StationHistory>> stations;
        std::vector<std::pair<std::uint32_t, RelayUse>> relays;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> removedRelays;
        std::vector<std::uint32_t> removedRelayNames;
    };
    static Snapshot copyOf(const HistoryBatch& batch);
    void run();

    std::unique_ptr<HistoryStore> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Snapshot> m_waiting;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::string m_problem;
    std::uint64_t m_usedBytes = 0;
    std::thread m_writer;
};

} // namespace relaywatch
