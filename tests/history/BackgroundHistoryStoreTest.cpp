// History written on a thread of its own: a flush never waits for a writer held on the disk,
// the changes it kept go with a later flush, nothing is lost or written out of order, a failure
// below is reported once, and closing writes what was handed over.
#include "history/BackgroundHistoryStore.h"
#include "history/PackedRelays.h"
#include "history/RelayHistory.h"
#include "tests/support/GatedHistoryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

const StationRow* rowOf(const HistoryBatch& batch, const std::string& callsign)
{
    for (const StationRow& row : batch.stations)
        if (row.station.callsign == callsign)
            return &row;
    return nullptr;
}

class BackgroundHistoryStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        history.attachStore(
            std::make_unique<BackgroundHistoryStore>(std::make_unique<GatedHistoryStore>(gate)),
            [this](const std::string& notice) { notices.push_back(notice); });
        ASSERT_TRUE(history.saving());
    }

    std::shared_ptr<HistoryGate> gate = std::make_shared<HistoryGate>();
    RelayHistory history;
    std::vector<std::string> notices;
};

TEST_F(BackgroundHistoryStoreTest, AFlushNeverWaitsForAWriterHeldOnTheDisk)
{
    gate->setOpen(false);
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1);
    history.flush();
    ASSERT_TRUE(gate->waitForEntered(1));

    // The writer is held inside the store: these flushes return, keeping what changed.
    history.recordBeacon("TEST1", "TEST1>APRS,RLY2* Port=1", 2);
    history.flush();
    history.recordBeacon("TEST2", "TEST2>APRS,qAR,GATE3:", 3);
    history.flush();
    history.deleteStation("TEST2");
    history.recordBeacon("TEST3", "TEST3>APRS,RLY1* Port=2", 4);
    history.flush();
    {
        const std::lock_guard lock(gate->mutex);
        EXPECT_EQ(gate->entered, 1);
    }

    gate->setOpen(true);
    history.flushAndWait();
    const std::lock_guard lock(gate->mutex);
    ASSERT_EQ(gate->written.size(), 2u);
    const HistoryBatch& first = gate->written[0];
    ASSERT_EQ(first.stations.size(), 1u);
    EXPECT_EQ(first.stations[0].station.packets, 1u);

    // Everything the held flushes kept, in one batch after the first.
    const HistoryBatch& second = gate->written[1];
    const StationRow* test1 = rowOf(second, "TEST1");
    ASSERT_NE(test1, nullptr);
    EXPECT_EQ(test1->station.packets, 2u);
    std::vector<RelayUse> relays;
    ASSERT_TRUE(unpackRelays(test1->relays, relays));
    ASSERT_EQ(relays.size(), 2u);
    EXPECT_EQ(history.relayName(relays[1].relay), "RLY2");
    EXPECT_EQ(rowOf(second, "TEST2"), nullptr); // deleted before it was written
    EXPECT_NE(rowOf(second, "TEST3"), nullptr);
    EXPECT_EQ(second.removedStations.size(), 1u);
    EXPECT_TRUE(notices.empty());
}

TEST_F(BackgroundHistoryStoreTest, AFailureBelowIsReportedOnceAndHistoryGoesOn)
{
    {
        const std::lock_guard lock(gate->mutex);
        gate->fail = true;
    }
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 1);
    history.flush();
    ASSERT_TRUE(gate->waitForEntered(1));
    for (int i = 0; i < 5; ++i) {
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 2 + i);
        history.flushAndWait();
    }
    EXPECT_FALSE(history.saving());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "rwatch.db: disk I/O error: relay history is not saved in this run");
    EXPECT_EQ(history.station("TEST1")->packets, 6u);
    const std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->entered, 1);
}

TEST_F(BackgroundHistoryStoreTest, WritesWhatWasHandedOverBeforeItGoes)
{
    auto gate = std::make_shared<HistoryGate>(); // a store of its own, beside the fixture's
    gate->setOpen(false);
    {
        BackgroundHistoryStore store(std::make_unique<GatedHistoryStore>(gate));
        HistoryBatch batch;
        batch.removedStations = { 7 };
        ASSERT_TRUE(store.write(std::move(batch)));
        EXPECT_TRUE(store.busy());
        ASSERT_TRUE(gate->waitForEntered(1));
        gate->setOpen(true);
    }
    ASSERT_EQ(gate->written.size(), 1u);
    EXPECT_EQ(gate->written[0].removedStations, std::vector<std::uint32_t> { 7 });
}

// Many small flushes against a writer that keeps up only sometimes: every beacon reaches the
// store, in order (each station row's count only grows from batch to batch).
TEST_F(BackgroundHistoryStoreTest, ManyFlushesLoseNothing)
{
    for (int i = 1; i <= 3000; ++i) {
        history.recordBeacon(
            "TEST" + std::to_string(i % 7), "X>APRS,RLY" + std::to_string(i % 13) + "* Port=1", i);
        if (i % 10 == 0)
            history.flush();
    }
    history.flushAndWait();
    const std::lock_guard lock(gate->mutex);
    std::vector<std::uint64_t> last(7, 0);
    for (const HistoryBatch& batch : gate->written) {
        for (const StationRow& row : batch.stations) {
            const int n = std::stoi(row.station.callsign.substr(4));
            EXPECT_GT(row.station.packets, last[static_cast<std::size_t>(n)]);
            last[static_cast<std::size_t>(n)] = row.station.packets;
        }
    }
    std::uint64_t total = 0;
    for (const std::uint64_t packets : last)
        total += packets;
    EXPECT_EQ(total, 3000u);
}

} // namespace
