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

// Relay coverage: shown on the map after ShowMap, drawn again on the map's redraws and with a
// new filter, until a row is plotted again.
TEST(AddonHistoryTest, RelayCoverageUntilARowIsPlotted)
{
    HistoryHarness h;
    h.positions.add("RLY1", 3, 4);
    h.positions.add("TEST1", 1, 2);
    h.positions.add("TEST2", 1, 3);
    ASSERT_TRUE(h.startWithHistory());
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1* Port=1");
    h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*,qAR,GATE9:");
    h.core->refreshList();
    h.view.click(*h.core, 0);
    h.takeCalls();

    h.core->showRelayCoverage("RLY1");
    EXPECT_EQ(h.takeCalls(),
        (CallLog { "ShowMap", "ClearDrawing 5", "DrawText RLY1 (240,180) 255 'ARIAL' 12 1000",
            "DrawLine (240,180)-(120,60) 65280 0", "DrawText TEST1 (120,60) 65280 '' 0 0000",
            "DrawLine (240,180)-(180,60) 65280 0", "DrawText TEST2 (180,60) 65280 '' 0 0000" }));
    EXPECT_EQ(h.view.home, "RLY1");
    EXPECT_EQ(h.view.digied, "Carried 2 Station(s)");
    EXPECT_EQ(h.view.status, "Position(s) Not found: ");

    h.core->setHistoryFilter(HistoryFilter::RadioOnly);
    EXPECT_EQ(h.takeCalls(),
        (CallLog { "ClearDrawing 5", "DrawText RLY1 (240,180) 255 'ARIAL' 12 1000",
            "DrawLine (240,180)-(120,60) 65280 0", "DrawText TEST1 (120,60) 65280 '' 0 0000" }));
    h.host->raiseMapRedrawn();
    EXPECT_EQ(h.takeCalls().size(), 4u);
    EXPECT_EQ(h.view.digied, "Carried 1 Station(s)");

    // Command1 plots the selected row again, and so do the redraws after it.
    h.core->displayOnHost();
    EXPECT_EQ(h.core->coverageRelay(), "");
    h.host->raiseMapRedrawn();
    EXPECT_EQ(h.view.home, "TEST1");
    EXPECT_EQ(h.view.digied, "Used 1 Digi(s)");
}

TEST(AddonHistoryTest, RelayCoverageWithoutHistoryIsOnlySaid)
{
    CoreHarness h;
    ASSERT_TRUE(h.start());
    h.takeCalls();
    h.core->showRelayCoverage("RLY1");
    EXPECT_TRUE(h.takeCalls().empty());
    EXPECT_EQ(h.view.status, "No relay history in this run");
}

// The filter hides the rows of stations it does not admit, never selects one of them, and
// every row is still saved.
TEST(AddonHistoryTest, TheFilterHidesRowsButSavesThemAll)
{
    HistoryHarness h;
    // TEST4 comes from an old list and has no history.
    ASSERT_TRUE(h.startWithHistory(line("TEST4", "OLD1,")));
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1* Port=1");
    h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*,qAR,GATE9:");
    h.host->raiseBeacon("TEST3", "TEST3>APRS Port=1");
    h.core->refreshList();
    ASSERT_EQ(h.view.rows.size(), 4u);
    h.view.click(*h.core, 1); // TEST2

    const struct {
        HistoryFilter filter;
        std::vector<bool> hidden;
        int selected;
    } cases[] = {
        { HistoryFilter::RadioOnly, { false, true, false, true }, 2 }, // TEST2 hidden: TEST3 next
        { HistoryFilter::InternetOnly, { true, false, true, true }, 1 },
        { HistoryFilter::HeardDirect, { true, true, false, true }, 2 },
        { HistoryFilter::All, { false, false, false, false }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(filterName(c.filter)));
        h.core->setHistoryFilter(c.filter);
        EXPECT_EQ(h.view.hiddenRows, c.hidden);
        EXPECT_EQ(h.view.selected, c.selected);
        EXPECT_TRUE(h.view.buttonsEnabled);
    }

    // The last row hidden and selected: the nearest shown one before it.
    h.view.click(*h.core, 3); // TEST4
    h.core->setHistoryFilter(HistoryFilter::InternetOnly);
    EXPECT_EQ(h.view.selected, 1);

    h.core->unload(AddonCore::UnloadReason::PersonClosed);
    EXPECT_EQ(h.listFile(),
        line("TEST1", "RLY1,") + line("TEST2", "RLY1,GATE9:,") + line("TEST3", "")
            + line("TEST4", "OLD1,"));
}
