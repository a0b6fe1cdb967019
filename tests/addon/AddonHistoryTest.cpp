// Relay history fed by the core: the beacons the table takes, at the core's UTC clock; excluded
// and dropped ones not; Delete and Delete All forget the stations' history too.
#include "history/RelayHistory.h"
#include "tests/addon/CoreHarness.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

struct HistoryHarness : CoreHarness {
    RelayHistory history;
    std::int64_t utc = 1'766'000'000;

    bool startWithHistory(const std::string& list = "")
    {
        listFile() = list;
        AddonSetup withHistory = setup();
        withHistory.history = &history;
        withHistory.utcNow = [this] { return utc; };
        return start(std::move(withHistory)) != nullptr;
    }
};

TEST(AddonHistoryTest, TheTablesBeaconsAreHistory)
{
    HistoryHarness h;
    ASSERT_TRUE(h.startWithHistory());
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=1");
    h.utc += 60;
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:");
    h.host->raiseBeacon("TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:"); // excluded
    const StationHistory* station = h.history.station("TEST1");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->packets, 2u);
    EXPECT_EQ(station->firstHeard, 1'766'000'000);
    EXPECT_EQ(station->lastHeard, 1'766'000'060);
    ASSERT_EQ(station->relays.size(), 2u);
    EXPECT_EQ(station->relays[0].radioPackets, 1u);
    EXPECT_EQ(station->relays[0].internetPackets, 1u);
    EXPECT_EQ(h.history.station("TEST3"), nullptr);
}

TEST(AddonHistoryTest, ANewStationDroppedOnAFullTableIsNoHistory)
{
    HistoryHarness h;
    std::string list;
    for (int i = 0; i < StationTable::kSlotCount; ++i)
        list += line("FULL" + std::to_string(i), "");
    ASSERT_TRUE(h.startWithHistory(list));
    h.host->raiseBeacon("NEW1", "NEW1>APRS,RLY1* Port=1");
    h.host->raiseBeacon("FULL5", "FULL5>APRS,RLY1* Port=1");
    EXPECT_EQ(h.history.station("NEW1"), nullptr);
    ASSERT_NE(h.history.station("FULL5"), nullptr);
    EXPECT_EQ(h.history.stationCount(), 1u);
}

TEST(AddonHistoryTest, DeleteAndDeleteAllForgetHistory)
{
    HistoryHarness h;
    ASSERT_TRUE(h.startWithHistory(line("TEST1", "") + line("TEST2", "") + line("TEST3", "")));
    for (const char* call : { "TEST1", "TEST2", "TEST3" })
        h.host->raiseBeacon(call, std::string(call) + ">APRS,RLY1* Port=1");
    h.core->refreshList();
    h.view.click(*h.core, 1); // TEST2
    h.core->deleteStation();
    EXPECT_EQ(h.history.station("TEST2"), nullptr);
    EXPECT_NE(h.history.station("TEST1"), nullptr);
    EXPECT_EQ(h.history.stationCount(), 2u);

    h.view.click(*h.core, 0);
    h.view.answers.push_back(AddonMessageBox::Answer::No);
    h.core->deleteAllStations();
    EXPECT_EQ(h.history.stationCount(), 2u);
    h.view.click(*h.core, 0);
    h.view.answers.push_back(AddonMessageBox::Answer::Yes);
    h.core->deleteAllStations();
    EXPECT_EQ(h.history.stationCount(), 0u);
}

} // namespace
