// The store that writes on a thread of its own: batches in order and as they were handed
// over, everything handed over written before it goes, a failure below reported once.
#include "history/BackgroundHistoryStore.h"
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace relaywatch;

namespace {

// What one batch carried, copied when the store below was given it.
struct Written {
    std::vector<std::pair<std::uint32_t, std::string>> stations; // id, last path
    std::vector<std::pair<std::uint32_t, std::uint64_t>> relays; // station id, packets
};

// The store below: keeps what it is given, can be held inside write() and told to fail.
class RecordingStore : public HistoryStore {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Written> written;
        bool held = false;
        bool inside = false;
        int failFrom = -1; // the batch (counted from 0) that fails, and every one after
        std::thread::id writer;
    };
    explicit RecordingStore(Shared& shared)
        : m_shared(shared)
    {
    }
    bool load(HistoryContents&) override { return true; }
    bool write(const HistoryBatch& batch) override
    {
        std::unique_lock lock(m_shared.mutex);
        m_shared.writer = std::this_thread::get_id();
        m_shared.inside = true;
        m_shared.changed.notify_all();
        m_shared.changed.wait(lock, [this] { return !m_shared.held; });
        m_shared.inside = false;
        const int index = static_cast<int>(m_shared.written.size());
        if (m_shared.failFrom >= 0 && index >= m_shared.failFrom) {
            m_problem = "rwatch.db: disk full";
            return false;
        }
        Written copy;
        for (const auto& [id, station] : batch.stations)
            copy.stations.emplace_back(id, station->lastPath);
        for (const auto& [id, use] : batch.relays)
            copy.relays.emplace_back(id, use->packets);
        m_shared.written.push_back(std::move(copy));
        return true;
    }
    std::uint64_t usedBytes() override { return 4096; }
    std::string problem() const override { return m_problem; }

private:
    Shared& m_shared;
    std::string m_problem;
};

void holdWriter(RecordingStore::Shared& shared, bool held)
{
    {
        const std::lock_guard lock(shared.mutex);
        shared.held = held;
    }
    shared.changed.notify_all();
}

void waitInside(RecordingStore::Shared& shared)
{
    std::unique_lock lock(shared.mutex);
    ASSERT_TRUE(
        shared.changed.wait_for(lock, std::chrono::seconds(10), [&] { return shared.inside; }));
}

TEST(BackgroundHistoryStoreTest, WritesBatchesInOrderAsTheyWereHandedOver)
{
    RecordingStore::Shared shared;
    RelayHistory history;
    history.attachStore(
        std::make_unique<BackgroundHistoryStore>(std::make_unique<RecordingStore>(shared)), {});
    ASSERT_TRUE(history.saving());
    for (int round = 0; round < 50; ++round) {
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1 #" + std::to_string(round), 1000);
        // Changed at once after the flush: the batch on its way keeps what it had.
        history.flush();
        history.recordBeacon("TEST2", "TEST2>APRS,RLY2* Port=1", 1000);
    }
    history.settle();

    const std::lock_guard lock(shared.mutex);
    EXPECT_NE(shared.writer, std::this_thread::get_id());
    ASSERT_EQ(shared.written.size(), 50u);
    for (std::size_t round = 0; round < shared.written.size(); ++round) {
        const Written& batch = shared.written[round];
        bool found = false;
        for (const auto& [id, path] : batch.stations) {
            if (path.starts_with("TEST1")) {
                EXPECT_EQ(path, "TEST1>APRS,RLY1* Port=1 #" + std::to_string(round));
                found = true;
            }
        }
        EXPECT_TRUE(found) << "batch " << round;
        // TEST1's relay: one packet more in each batch.
        std::uint64_t packets = 0;
        for (const auto& [id, count] : batch.relays)
            if (id == 1)
                packets = count;
        EXPECT_EQ(packets, round + 1) << "batch " << round;
    }
}

TEST(BackgroundHistoryStoreTest, HoldsNoMoreThanOneBatchBesidesTheOneBeingWritten)
{
    RecordingStore::Shared shared;
    holdWriter(shared, true);
    auto history = std::make_unique<RelayHistory>();
    history->attachStore(
        std::make_unique<BackgroundHistoryStore>(std::make_unique<RecordingStore>(shared)), {});
    history->recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1000);
    history->flush();
    waitInside(shared); // the first batch is being written
    history->recordBeacon("TEST2", "TEST2>APRS,RLY2* Port=1", 1001);
    history->flush(); // the second waits for the writer

    std::atomic<bool> thirdHandedOver { false };
    std::thread third([&] {
        history->recordBeacon("TEST3", "TEST3>APRS,RLY3* Port=1", 1002);
        history->flush();
        thirdHandedOver = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(thirdHandedOver);
    holdWriter(shared, false);
    third.join();
    EXPECT_TRUE(thirdHandedOver);

    // Going away while busy: everything handed over is written first.
    holdWriter(shared, true);
    history->recordBeacon("TEST4", "TEST4>APRS,RLY4* Port=1", 1003);
    history->flush();
    waitInside(shared);
    history->recordBeacon("TEST5", "TEST5>APRS,RLY5* Port=1", 1004);
    history->flush();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holdWriter(shared, false);
    });
    history.reset();
    release.join();

    const std::lock_guard lock(shared.mutex);
    ASSERT_EQ(shared.written.size(), 5u);
    for (std::size_t i = 0; i < shared.written.size(); ++i) {
        ASSERT_EQ(shared.written[i].stations.size(), 1u);
        EXPECT_EQ(
            shared.written[i].stations[0].second.substr(0, 5), "TEST" + std::to_string(i + 1));
    }
}

TEST(BackgroundHistoryStoreTest, AFailingStoreIsReportedOnceAndHistoryGoesOnInMemory)
{
    RecordingStore::Shared shared;
    shared.failFrom = 1;
    std::vector<std::string> notices;
    RelayHistory history;
    history.attachStore(
        std::make_unique<BackgroundHistoryStore>(std::make_unique<RecordingStore>(shared)),
        [&](const std::string& notice) { notices.push_back(notice); });
    for (int round = 0; round < 10; ++round) {
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1000 + round);
        history.flush();
        history.settle();
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "rwatch.db: disk full");
    EXPECT_FALSE(history.saving());
    ASSERT_NE(history.station("TEST1"), nullptr);
    EXPECT_EQ(history.station("TEST1")->packets, 10u);
    {
        const std::lock_guard lock(shared.mutex);
        EXPECT_EQ(shared.written.size(), 1u);
    }

    // The last flush before the end fails: waiting for it says so.
    RecordingStore::Shared last;
    last.failFrom = 0;
    notices.clear();
    RelayHistory closing;
    closing.attachStore(
        std::make_unique<BackgroundHistoryStore>(std::make_unique<RecordingStore>(last)),
        [&](const std::string& notice) { notices.push_back(notice); });
    closing.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1000);
    closing.flush();
    closing.settle();
    closing.settle();
    EXPECT_EQ(notices, std::vector<std::string> { "rwatch.db: disk full" });
    EXPECT_FALSE(closing.saving());
}

TEST(BackgroundHistoryStoreTest, WhatItWroteToRwatchDbReadsBack)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("relaywatch-background-"
            + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
            + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / kHistoryFileName;
    OpenedHistoryStore opened = openHistoryStore(file);
    if (!opened.store) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "a build without SQLite: " << opened.notice;
    }
    {
        RelayHistory history;
        history.attachStore(std::make_unique<BackgroundHistoryStore>(std::move(opened.store)), {});
        for (int i = 0; i < 2000; ++i) {
            history.recordBeacon("TEST" + std::to_string(i % 300),
                "TEST>APRS,RLY" + std::to_string(i % 17) + "*,WIDE2-1 Port=1", 1000 + i);
            if (i % 500 == 0)
                history.flush();
        }
        history.flush();
    }
    RelayHistory reread;
    reread.attachStore(openHistoryStore(file).store, {});
    EXPECT_EQ(reread.stationCount(), 300u);
    const StationHistory* station = reread.station("TEST7");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->packets, 7u);
    EXPECT_EQ(station->lastHeard, 1000 + 1807);
    std::uint64_t relayPackets = 0;
    for (const RelayUse& use : station->relays)
        relayPackets += use.packets;
    EXPECT_EQ(relayPackets, 7u);
    std::filesystem::remove_all(folder);
}

} // namespace
