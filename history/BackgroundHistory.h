#pragma once

#include "history/BeaconBatch.h"
#include "history/HistoryRecords.h"
#include "history/HistoryStore.h"
#include "history/RelayHistory.h"
#include "history/RememberedPositions.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace relaywatch {

// A RelayHistory counted on a thread of its own, so that the thread that feeds it (the
// window's) only hands over what the station table took.
//
// Beacons are kept in a batch; a full batch goes to the counting thread. Delete, Delete All and
// positions go the same way, after the beacons handed over before them, so everything is counted
// in the order it was handed over. When the counting thread is kQueueBound batches behind, the
// caller waits for it (except within a read, which the counting waits for): nothing is dropped.
// The history itself is seen only through read(), on the caller's thread, once everything
// handed over before is counted.
//
// Every member is called from one thread (the caller's); notices are given there too, at the
// next flush(), flushAndWait(), read() or attachStore().
class BackgroundHistory {
public:
    using Notice = RelayHistory::Notice;

    // Beacons in a batch handed over at once, and batches (or other changes) that may wait for
    // the counting thread before the caller waits. A batch is made with room for the texts of
    // that many beacons of kBeaconTextBytes (call sign, header and cleaned header), so that
    // filling it allocates nothing as a rule.
    static constexpr std::size_t kBatchBeacons = 1024;
    static constexpr std::size_t kQueueBound = 4;
    static constexpr std::size_t kBeaconTextBytes = 192;
    // How often the counting thread, with nothing to count, looks whether the store took the
    // last batch of a flush written in several (RelayHistory::continueFlush).
    static constexpr std::chrono::milliseconds kFlushPoll { 2 };

    BackgroundHistory();
    // Counts and writes everything handed over (as flushAndWait), then ends the counting thread.
    // Notices that come up meanwhile are not given: the caller is going.
    ~BackgroundHistory();
    BackgroundHistory(const BackgroundHistory&) = delete;
    BackgroundHistory& operator=(const BackgroundHistory&) = delete;

    // As RelayHistory::attachStore, counted after what was handed over before; returns once the
    // store is read. notice is kept for every later notice; it may be empty.
    void attachStore(std::unique_ptr<HistoryStore> store, Notice notice);
    // True while a store takes the history (as of the last change counted).
    bool saving() const { return m_saving.load(std::memory_order_acquire); }
    void setMaxBytes(std::uint64_t maxBytes);
    std::uint64_t maxBytes() const { return m_maxBytes; }

    // A beacon the table took into slot (RelayHistory::recordBeacon): kept, counted later.
    void recordBeacon(int slot, std::string_view callsign, std::string_view header,
        std::string_view cleaned, UtcSeconds now)
    {
        m_current->add(slot, callsign, header, cleaned, now);
        if (m_current->size() >= kBatchBeacons)
            handOverBatch();
    }
    void setPosition(std::string_view callsign, const KnownPosition& position);
    // relaywatch::rememberPositions with what a plot, coverage or details found.
    void rememberPositions(std::vector<FoundPosition> found, UtcSeconds now);
    void deleteStation(std::string_view callsign);
    void deleteAll();

    // Hands over what is kept and has it written once counted (RelayHistory::flush); returns at
    // once unless the queue is full.
    void flush();
    // Counts and writes everything handed over, and waits for it.
    void flushAndWait();

    // Runs use(const RelayHistory&) on this thread once everything handed over before is
    // counted; the counting waits meanwhile. Returns what use returns. A read within use sees
    // the same history (what use hands over meanwhile is counted after it).
    template <typename Use> auto read(Use&& use) -> std::invoke_result_t<Use&, const RelayHistory&>
    {
        ReadGuard guard(*this);
        return use(static_cast<const RelayHistory&>(m_history));
    }

private:
    using Change = std::function<void(RelayHistory&)>;
    struct Work {
        std::unique_ptr<BeaconBatch> batch; // counted first, when there is one
        Change change; // then this, when there is one
    };
    // While one lives, the counting thread is idle and the history is the caller's.
    class ReadGuard {
    public:
        explicit ReadGuard(BackgroundHistory& owner);
        ~ReadGuard();
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        BackgroundHistory& m_owner;
    };

    static std::unique_ptr<BeaconBatch> newBatch();
    void handOverBatch();
    // Hands over the batch kept (when it holds beacons) with change, waiting for room.
    void handOver(Change change);
    // Waits until everything handed over is counted; with reading, keeps the counting waiting.
    void waitIdle(bool reading);
    void endReading();
    void giveNotices();
    void run();

    RelayHistory m_history; // the counting thread's, except while reading
    std::unique_ptr<BeaconBatch> m_current;
    std::uint64_t m_maxBytes = RelayHistory::kDefaultMaxBytes;
    Notice m_notice;
    std::atomic<bool> m_saving { false };
    int m_readDepth = 0; // reads under way on the caller's thread

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_queue;
    // Counted batches, cleared, their room kept for the next ones.
    std::vector<std::unique_ptr<BeaconBatch>> m_spare;
    std::vector<std::string> m_notices;
    bool m_counting = false;
    bool m_reading = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace relaywatch
