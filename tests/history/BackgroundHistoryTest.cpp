// History counted on a thread of its own: whatever was handed over is what a read sees, in the
// order it was handed over (Delete, Delete All and positions among the beacons); the file holds
// every beacon once it is closed; a caller far ahead waits and loses nothing; notices come on
// the caller's thread; and destroying it with work queued counts and writes that work.
#include "history/BackgroundHistory.h"
#include "history/BackgroundHistoryStore.h"
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"
#include "tests/support/GatedHistoryStore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace relaywatch;
using namespace std::chrono_literals;

namespace {

// A beacon of callsign through RLY1 on the air, as the table would hand it over.
void beacon(BackgroundHistory& history, const std::string& callsign, UtcSeconds now, int slot = -1)
{
    const std::string header = callsign + ">APRS,RLY1*,WIDE2-1 Port=1";
    history.recordBeacon(slot, callsign, header, callsign + ">APRS,RLY1,WIDE2-1", now);
}

std::uint64_t packetsOf(BackgroundHistory& history, const std::string& callsign)
{
    return history.read([&](const RelayHistory& counted) -> std::uint64_t {
        const StationHistory* station = counted.station(callsign);
        return station ? station->packets : 0;
    });
}

std::size_t stationsOf(BackgroundHistory& history)
{
    return history.read([](const RelayHistory& counted) { return counted.stationCount(); });
}

// A store that cannot be read.
class UnreadableStore : public HistoryStore {
public:
    bool load(HistoryContents&) override { return false; }
    bool write(HistoryBatch) override { return false; }
    std::uint64_t usedBytes() override { return 0; }
    std::string problem() const override { return "rwatch.db: not a database"; }
};

struct StoredHistory {
    TempFolder folder;
    std::filesystem::path file() const { return folder.path() / kHistoryFileName; }

    std::unique_ptr<HistoryStore> open() const
    {
        OpenedHistoryStore opened = openHistoryStore(file());
        EXPECT_TRUE(opened.store) << opened.notice;
        return std::move(opened.store);
    }
    // What the file holds, read by a history of its own.
    std::unique_ptr<RelayHistory> reread() const
    {
        auto history = std::make_unique<RelayHistory>();
        history->attachStore(open(), {});
        return history;
    }
};

} // namespace

// Full batches, the part batch and every change in between are counted in their order.
TEST(BackgroundHistoryTest, ReadSeesEverythingHandedOverInOrder)
{
    BackgroundHistory history;
    const int many = static_cast<int>(BackgroundHistory::kBatchBeacons) * 3 + 17;
    for (int i = 0; i < many; ++i)
        beacon(history, i % 2 ? "TEST1" : "TEST2", 1000 + i, i % 2);
    EXPECT_EQ(packetsOf(history, "TEST1") + packetsOf(history, "TEST2"),
        static_cast<std::uint64_t>(many));

    // Deleted between beacons: only those after the Delete count.
    beacon(history, "TEST1", 5000, 1);
    history.deleteStation("TEST1");
    beacon(history, "TEST1", 5001, 1);
    EXPECT_EQ(packetsOf(history, "TEST1"), 1u);

    history.setPosition("TEST1", { 51.5, -0.1, 5002 });
    history.deleteAll();
    beacon(history, "TEST3", 5003);
    history.setPosition("TEST3", { 48.1, 11.6, 5004 });
    history.rememberPositions({ { "TEST3", 48.2, 11.7 }, { "NOBODY", 1, 1 } }, 5005);
    EXPECT_EQ(stationsOf(history), 1u);
    const std::optional<StationHistory> test3
        = history.read([](const RelayHistory& counted) -> std::optional<StationHistory> {
              const StationHistory* station = counted.station("TEST3");
              return station ? std::optional<StationHistory>(*station) : std::nullopt;
          });
    ASSERT_TRUE(test3);
    EXPECT_EQ(test3->packets, 1u);
    ASSERT_TRUE(test3->hasPosition);
    EXPECT_EQ(test3->position.latitude, 48.2);
    EXPECT_EQ(test3->position.when, 5005);

    // A read within a read sees the same history, and the counting goes on after both.
    beacon(history, "TEST3", 5006);
    const std::size_t inner = history.read([&history](const RelayHistory& outer) {
        return outer.stationCount() + stationsOf(history);
    });
    EXPECT_EQ(inner, 2u);
    beacon(history, "TEST4", 5007);
    EXPECT_EQ(stationsOf(history), 2u);

    // More changes within a read than the queue holds: they wait for the read, not the caller.
    history.read([&history](const RelayHistory&) {
        for (std::size_t i = 0; i < 3 * BackgroundHistory::kQueueBound; ++i)
            history.setPosition("TEST4", { 10.0 + static_cast<double>(i), 20.0, 6000 });
        history.deleteStation("TEST3");
    });
    EXPECT_EQ(stationsOf(history), 1u);
}

TEST(BackgroundHistoryTest, TheFileHoldsEveryBeaconOnceFlushedAndWaitedFor)
{
    if (!historyStorageBuilt())
        GTEST_SKIP() << "built without SQLite";
    StoredHistory stored;
    const int many = static_cast<int>(BackgroundHistory::kBatchBeacons) * 2 + 5;
    {
        BackgroundHistory history;
        history.attachStore(stored.open(), {});
        EXPECT_TRUE(history.saving());
        for (int i = 0; i < many; ++i) {
            beacon(history, "TEST" + std::to_string(i % 50), 1000 + i);
            if (i % 1000 == 0)
                history.flush(); // as the window's timer does
        }
        history.flushAndWait();
        std::uint64_t packets = 0;
        history.read([&](const RelayHistory& counted) {
            counted.forEachStation(
                [&](const StationHistory& station) { packets += station.packets; });
        });
        EXPECT_EQ(packets, static_cast<std::uint64_t>(many));
    }
    const std::unique_ptr<RelayHistory> reread = stored.reread();
    std::uint64_t packets = 0;
    reread->forEachStation([&](const StationHistory& station) { packets += station.packets; });
    EXPECT_EQ(packets, static_cast<std::uint64_t>(many));
    EXPECT_EQ(reread->stationCount(), 50u);
}

// The counting thread held up: the caller hands over a few batches, then waits for it; once it
// goes on, every beacon is counted.
TEST(BackgroundHistoryTest, ACallerFarAheadWaitsAndNothingIsLost)
{
    auto gate = std::make_shared<HistoryGate>();
    BackgroundHistory history;
    history.attachStore(std::make_unique<GatedHistoryStore>(gate), {});
    gate->setOpen(false);

    const std::size_t total
        = BackgroundHistory::kBatchBeacons * (BackgroundHistory::kQueueBound + 4);
    std::atomic<std::size_t> handedOver { 0 };
    std::atomic<bool> done { false };
    // The feeding thread is the history's caller from here on.
    std::thread feeder([&] {
        beacon(history, "TEST0", 999);
        history.flush(); // the counting thread waits at the gate, in the store's write
        for (std::size_t i = 0; i < total; ++i) {
            beacon(history, "TEST" + std::to_string(i % 7), 1000 + static_cast<UtcSeconds>(i));
            handedOver.store(i + 1);
        }
        history.flushAndWait();
        done = true;
    });
    ASSERT_TRUE(gate->waitForEntered(1));
    // Bounded: the beacons kept at most fill the queue and the batch in hand.
    const std::size_t bound
        = BackgroundHistory::kBatchBeacons * (BackgroundHistory::kQueueBound + 1);
    for (int i = 0; i < 200 && handedOver.load() + 1 < bound; ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done.load());
    EXPECT_LE(handedOver.load(), bound);
    EXPECT_LT(handedOver.load(), total);

    gate->setOpen(true);
    feeder.join();
    EXPECT_TRUE(done.load());
    std::uint64_t packets = 0;
    history.read([&](const RelayHistory& counted) {
        counted.forEachStation([&](const StationHistory& station) { packets += station.packets; });
    });
    EXPECT_EQ(packets, total + 1);
}

// A store that fails (or cannot be read) is said through the notice, on the caller's thread.
TEST(BackgroundHistoryTest, NoticesComeOnTheCallersThread)
{
    struct Heard {
        std::vector<std::string> notices;
        std::vector<std::thread::id> threads;
    } heard;
    const auto notice = [&heard](const std::string& text) {
        heard.notices.push_back(text);
        heard.threads.push_back(std::this_thread::get_id());
    };

    {
        BackgroundHistory history;
        history.attachStore(std::make_unique<UnreadableStore>(), notice);
        EXPECT_EQ(heard.notices, std::vector<std::string> { "rwatch.db: not a database" });
        EXPECT_FALSE(history.saving());
    }

    heard = {};
    auto gate = std::make_shared<HistoryGate>();
    gate->fail = true;
    gate->failure = "rwatch.db: disk full";
    BackgroundHistory history;
    history.attachStore(std::make_unique<GatedHistoryStore>(gate), notice);
    EXPECT_TRUE(history.saving());
    beacon(history, "TEST1", 1000);
    history.flush();
    // Reported once counted and written: at the latest by the next read, which waits for it.
    EXPECT_EQ(packetsOf(history, "TEST1"), 1u);
    EXPECT_EQ(heard.notices, std::vector<std::string> { "rwatch.db: disk full" });
    EXPECT_FALSE(history.saving());
    beacon(history, "TEST1", 1001);
    history.flushAndWait();
    EXPECT_EQ(heard.notices.size(), 1u); // said once
    for (const std::thread::id thread : heard.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());

    // The bound reached is said the same way.
    heard = {};
    auto full = std::make_shared<HistoryGate>();
    full->used = 2ull << 20;
    BackgroundHistory bounded;
    bounded.attachStore(std::make_unique<GatedHistoryStore>(full), notice);
    bounded.setMaxBytes(1ull << 20);
    beacon(bounded, "TEST1", 1000);
    bounded.flushAndWait();
    ASSERT_EQ(heard.notices.size(), 1u);
    EXPECT_NE(heard.notices[0].find("bound"), std::string::npos) << heard.notices[0];
    EXPECT_EQ(heard.threads[0], std::this_thread::get_id());
}

// Destroyed with batches queued and a part batch in hand: all of it reaches the file.
TEST(BackgroundHistoryTest, DestroyedWithWorkQueuedWritesItAll)
{
    if (!historyStorageBuilt())
        GTEST_SKIP() << "built without SQLite";
    StoredHistory stored;
    const int many
        = static_cast<int>(BackgroundHistory::kBatchBeacons) * BackgroundHistory::kQueueBound + 3;
    {
        BackgroundHistory history;
        history.attachStore(stored.open(), {});
        for (int i = 0; i < many; ++i)
            beacon(history, "TEST" + std::to_string(i % 3), 1000 + i);
        history.deleteStation("TEST2");
    }
    const std::unique_ptr<RelayHistory> reread = stored.reread();
    EXPECT_EQ(reread->stationCount(), 2u);
    ASSERT_NE(reread->station("TEST0"), nullptr);
    ASSERT_NE(reread->station("TEST1"), nullptr);
    EXPECT_EQ(reread->station("TEST0")->packets + reread->station("TEST1")->packets,
        static_cast<std::uint64_t>(many - many / 3));
}

// One flush of more stations than a batch takes, to a store that writes on a thread of its own:
// the counting thread hands over the rest as the store takes it, with no other flush, and a
// read meanwhile sees the history as it is.
TEST(BackgroundHistoryTest, AFlushInManyBatchesIsWrittenWithoutAnotherFlush)
{
    auto gate = std::make_shared<HistoryGate>();
    gate->setOpen(false);
    BackgroundHistory history;
    history.attachStore(
        std::make_unique<BackgroundHistoryStore>(std::make_unique<GatedHistoryStore>(gate)), {});
    constexpr int kStations = 1500;
    for (int s = 0; s < kStations; ++s) {
        const std::string callsign = "S" + std::to_string(s);
        for (int b = 0; b < 5; ++b) {
            std::string header = callsign + ">APRS";
            for (int k = 0; k < 8; ++k)
                header += ",R" + std::to_string((s + b * 8 + k) % 400) + "*";
            history.recordBeacon(-1, callsign, header + " Port=1", header, 1'766'000'000 + b);
        }
    }
    history.flush();
    ASSERT_TRUE(gate->waitForEntered(1));
    EXPECT_EQ(stationsOf(history), static_cast<std::size_t>(kStations));
    gate->setOpen(true);

    const auto rowsWritten = [&] {
        const std::lock_guard lock(gate->mutex);
        std::size_t rows = 0;
        for (const HistoryBatch& batch : gate->written)
            rows += batch.stations.size();
        return rows;
    };
    for (int i = 0; i < 10'000 && rowsWritten() < kStations; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(rowsWritten(), static_cast<std::size_t>(kStations));
    const std::lock_guard lock(gate->mutex);
    EXPECT_GT(gate->written.size(), 2u);
}
