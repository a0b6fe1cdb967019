// History written on a thread of its own: a flush never waits for a writer held on the disk,
// the changes it kept go with a later flush, nothing is lost or written out of order, a failure
// below is reported once, and closing writes what was handed over. A flush of many stations
// goes in batches of bounded size, relay names before the rows that use them.
#include "history/BackgroundHistoryStore.h"
#include "history/PackedRelays.h"
#include "history/RelayHistory.h"
#include "tests/support/GatedHistoryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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

// Stations S0 to S<count - 1>, each with 40 relays (5 beacons of 8) out of 400 shared names;
// S0 alone also uses ONLY.
void manyStations(RelayHistory& history, int count, UtcSeconds now)
{
    for (int s = 0; s < count; ++s) {
        const std::string callsign = "S" + std::to_string(s);
        for (int b = 0; b < 5; ++b) {
            std::string header = callsign + ">APRS";
            for (int k = 0; k < 8; ++k)
                header += ",R" + std::to_string((s + b * 8 + k) % 400) + "*";
            if (s == 0 && b == 0)
                header += ",ONLY*";
            history.recordBeacon(callsign, header + " Port=1", now + b);
        }
    }
}

// The bytes a row takes in a batch, as RelayHistory counts them.
std::size_t rowBytes(const StationRow& row)
{
    return sizeof(StationRow) + row.relays.size() + row.station.callsign.size()
        + row.station.lastPath.size();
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

// A flush of 2,000 stations (about 1.4 MB packed) goes in several batches, none much above the
// bound; every station once; each relay name in or before the batch whose rows use it; what
// Delete removed goes first, the names no station uses any more only with the last batch.
TEST_F(BackgroundHistoryStoreTest, AFlushOfManyStationsGoesInBoundedBatches)
{
    constexpr int kStations = 2000;
    manyStations(history, kStations, 1'766'000'000);
    history.flushAndWait();

    std::uint32_t onlyId = 0;
    {
        const std::lock_guard lock(gate->mutex);
        ASSERT_GE(gate->written.size(), 4u);
        std::set<std::uint32_t> named;
        std::map<std::string, int> rows;
        for (const HistoryBatch& batch : gate->written) {
            for (const auto& [id, name] : batch.newRelayNames) {
                named.insert(id);
                if (name == "ONLY")
                    onlyId = id;
            }
            std::size_t bytes = 0;
            std::size_t largest = 0;
            for (const StationRow& row : batch.stations) {
                ++rows[row.station.callsign];
                bytes += rowBytes(row);
                largest = std::max(largest, rowBytes(row));
                std::vector<RelayUse> relays;
                ASSERT_TRUE(unpackRelays(row.relays, relays));
                for (const RelayUse& use : relays)
                    EXPECT_TRUE(named.count(use.relay)) << "relay " << use.relay << " unnamed";
            }
            // At most the one station that crossed the bound.
            EXPECT_LT(bytes, RelayHistory::kBatchBytes + largest);
        }
        // Only the last batch of the flush is the last.
        for (std::size_t i = 0; i < gate->written.size(); ++i)
            EXPECT_EQ(gate->written[i].more, i + 1 < gate->written.size()) << "batch " << i;
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kStations));
        for (const auto& [callsign, count] : rows)
            EXPECT_EQ(count, 1) << callsign;
        ASSERT_NE(onlyId, 0u);
        gate->written.clear();
    }

    // S0 goes, and ONLY with it; every other station changes.
    manyStations(history, kStations, 1'766'001'000);
    history.deleteStation("S0");
    history.flushAndWait();
    const std::lock_guard lock(gate->mutex);
    ASSERT_GE(gate->written.size(), 4u);
    EXPECT_EQ(gate->written.front().removedStations.size(), 1u);
    for (std::size_t i = 0; i + 1 < gate->written.size(); ++i)
        EXPECT_TRUE(gate->written[i].removedRelayNames.empty()) << "batch " << i;
    const std::vector<std::uint32_t> removed = gate->written.back().removedRelayNames;
    EXPECT_NE(std::find(removed.begin(), removed.end(), onlyId), removed.end());
}

// A store busy with the first batch of a flush takes the rest once it is done, without another
// flush; what changed meanwhile waits for the next flush.
TEST_F(BackgroundHistoryStoreTest, TheRestOfAFlushGoesWhenTheStoreIsDone)
{
    constexpr int kStations = 1000;
    manyStations(history, kStations, 1'766'000'000);
    gate->setOpen(false);
    history.flush();
    ASSERT_TRUE(gate->waitForEntered(1));
    EXPECT_TRUE(history.flushUnfinished());
    history.continueFlush(); // still busy: nothing more is taken
    history.recordBeacon("LATE", "LATE>APRS,RLY1* Port=1", 1'766'000'100);
    gate->setOpen(true);
    for (int i = 0; i < 10'000 && history.flushUnfinished(); ++i) {
        history.continueFlush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(history.flushUnfinished());
    // Every station of the flush, and not the one that came after it began.
    const auto written = [&] {
        std::set<std::string> callsigns;
        const std::lock_guard lock(gate->mutex);
        for (const HistoryBatch& batch : gate->written)
            for (const StationRow& row : batch.stations)
                callsigns.insert(row.station.callsign);
        return callsigns;
    };
    for (int i = 0; i < 10'000 && written().size() < kStations; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(written().size(), static_cast<std::size_t>(kStations));
    EXPECT_EQ(written().count("LATE"), 0u);
    history.flushAndWait();
    EXPECT_EQ(written().count("LATE"), 1u);
}

} // namespace
