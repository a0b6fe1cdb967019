// Relay history fed by the core: the beacons the table takes, at the core's UTC clock; excluded
// and dropped ones not; Delete and Delete All forget the stations' history too.
#include "history/BackgroundHistory.h"
#include "tests/addon/CoreHarness.h"
#include "tests/support/GatedHistoryStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace relaywatch;

namespace {

struct HistoryHarness : CoreHarness {
    BackgroundHistory history;
    std::int64_t utc = 1'766'000'000;

    // A copy of a station's history as counted so far, or none.
    std::optional<StationHistory> station(const std::string& callsign)
    {
        return history.read([&](const RelayHistory& counted) -> std::optional<StationHistory> {
            const StationHistory* found = counted.station(callsign);
            return found ? std::optional<StationHistory>(*found) : std::nullopt;
        });
    }
    std::size_t stationCount()
    {
        return history.read([](const RelayHistory& counted) { return counted.stationCount(); });
    }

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
    const std::optional<StationHistory> station = h.station("TEST1");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->packets, 2u);
    EXPECT_EQ(station->firstHeard, 1'766'000'000);
    EXPECT_EQ(station->lastHeard, 1'766'000'060);
    ASSERT_EQ(station->relays.size(), 2u);
    EXPECT_EQ(station->relays[0].radioPackets, 1u);
    EXPECT_EQ(station->relays[0].internetPackets, 1u);
    EXPECT_FALSE(h.station("TEST3"));
}

// The host closing: what history holds goes to its store at once, written while the list is
// saved; the unload does not wait for the write.
TEST(AddonHistoryTest, TheUnloadHandsHistoryToItsStoreWithoutWaiting)
{
    HistoryHarness h;
    auto gate = std::make_shared<HistoryGate>();
    h.history.attachStore(std::make_unique<GatedHistoryStore>(gate), {});
    ASSERT_TRUE(h.startWithHistory());
    h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:");
    gate->setOpen(false);
    h.host->raiseClosing();
    EXPECT_EQ(h.listFile(), line("TEST1", "RLY1,GATE9:,"));
    // Entered while the writes are held: handed over by the unload, no flush asked for since.
    EXPECT_TRUE(gate->waitForEntered(1));
    gate->setOpen(true);
    h.history.flushAndWait();
    const std::lock_guard lock(gate->mutex);
    ASSERT_EQ(gate->written.size(), 1u);
    ASSERT_EQ(gate->written[0].stations.size(), 1u);
    EXPECT_EQ(gate->written[0].stations[0].station.callsign, "TEST1");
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
    EXPECT_FALSE(h.station("NEW1"));
    ASSERT_TRUE(h.station("FULL5"));
    EXPECT_EQ(h.stationCount(), 1u);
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
    EXPECT_FALSE(h.station("TEST2"));
    EXPECT_TRUE(h.station("TEST1"));
    EXPECT_EQ(h.stationCount(), 2u);

    h.view.click(*h.core, 0);
    h.view.answers.push_back(AddonMessageBox::Answer::No);
    h.core->deleteAllStations();
    EXPECT_EQ(h.stationCount(), 2u);
    h.view.click(*h.core, 0);
    h.view.answers.push_back(AddonMessageBox::Answer::Yes);
    h.core->deleteAllStations();
    EXPECT_EQ(h.stationCount(), 0u);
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

namespace {

// Position files whose next lookup reads toRead bytes: past the core's bound its lookups go to
// the background.
class SizedPositions : public FakePositions {
public:
    std::uint64_t toRead = 100 << 20;
    std::uint64_t bytesToRead() override { return toRead; }
};

struct BackgroundHarness : HistoryHarness {
    SizedPositions files;

    // TEST1 heard through RLY1 on the air, TEST2 through RLY1 and GATE9 over the internet;
    // TEST1's row selected.
    void startWithTwoStations()
    {
        files.add("RLY1", 3, 4);
        files.add("TEST1", 1, 2);
        files.add("TEST2", 1, 3);
        AddonSetup withHistory = setup();
        withHistory.history = &history;
        withHistory.utcNow = [this] { return utc; };
        withHistory.positions = &files;
        ASSERT_TRUE(start(std::move(withHistory)));
        host->raiseBeacon("TEST1", "TEST1>APRS,RLY1* Port=1");
        host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*,qAR,GATE9:");
        core->refreshList();
        view.click(*core, 0);
        takeCalls();
    }
};

const CallLog kCoverageOfBoth = { "ClearDrawing 5", "DrawText RLY1 (240,180) 255 'ARIAL' 12 1000",
    "DrawLine (240,180)-(120,60) 65280 0", "DrawText TEST1 (120,60) 65280 '' 0 0000",
    "DrawLine (240,180)-(180,60) 65280 0", "DrawText TEST2 (180,60) 65280 '' 0 0000" };

} // namespace

// Large position files changed: coverage's lookups run in the background as a plot's do, the
// map's redraws and a new filter wait for them, and the host then gets the same calls.
TEST(AddonHistoryTest, CoverageLooksUpInTheBackgroundWhenTheFilesAreLarge)
{
    BackgroundHarness h;
    h.startWithTwoStations();
    const std::string status = h.view.status;
    h.core->showRelayCoverage("RLY1");
    EXPECT_EQ(h.takeCalls(), CallLog { "ShowMap" });
    EXPECT_TRUE(h.core->plotPending());
    EXPECT_TRUE(h.files.lookups.empty());
    EXPECT_EQ(h.view.status, status);

    h.host->raiseMapRedrawn();
    h.core->setHistoryFilter(HistoryFilter::RadioOnly);
    EXPECT_TRUE(h.takeCalls().empty());
    h.background.finish();
    EXPECT_EQ(h.takeCalls(), kCoverageOfBoth);
    EXPECT_EQ(h.view.digied, "Carried 2 Station(s)");
    EXPECT_EQ(h.files.lookups, (std::vector<std::string> { "RLY1", "TEST1", "TEST2" }));

    // The redraw asked for meanwhile, with the filter set since, looks up again.
    EXPECT_TRUE(h.core->plotPending());
    EXPECT_EQ(h.background.started, 2);
    h.background.finish();
    EXPECT_EQ(h.takeCalls(),
        (CallLog { "ClearDrawing 5", "DrawText RLY1 (240,180) 255 'ARIAL' 12 1000",
            "DrawLine (240,180)-(120,60) 65280 0", "DrawText TEST1 (120,60) 65280 '' 0 0000" }));
    EXPECT_EQ(h.view.digied, "Carried 1 Station(s)");
    EXPECT_FALSE(h.core->plotPending());

    // Files read: the redraws look up right here, and keep the answers.
    h.files.toRead = 0;
    h.files.lookups.clear();
    h.host->raiseMapRedrawn();
    h.host->raiseMapRedrawn();
    EXPECT_EQ(h.takeCalls().size(), 8u);
    EXPECT_EQ(h.files.lookups, (std::vector<std::string> { "RLY1", "TEST1" }));
    EXPECT_EQ(h.background.started, 2);
}

// A coverage plot behind a row's plot whose lookups run in the background waits its turn.
TEST(AddonHistoryTest, CoverageWaitsBehindAPlotInTheBackground)
{
    BackgroundHarness h;
    h.startWithTwoStations();
    h.core->displayOnHost();
    h.core->showRelayCoverage("RLY1");
    EXPECT_EQ(h.takeCalls(), CallLog { "ShowMap" });
    h.background.finish();
    CallLog calls = h.takeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "ShowMap"); // the row's plot, then the coverage's turn
    EXPECT_TRUE(h.core->plotPending());
    h.background.finish();
    EXPECT_EQ(h.takeCalls(), kCoverageOfBoth);
}

// Whoever else uses the position search on this thread goes after the background's lookups and
// the plots waiting for them, never after the unload; what it finds there is remembered, and
// kept for the next user while the files stay as they are.
TEST(AddonHistoryTest, PositionsAreLentAfterTheBackgroundAndItsWaitingPlots)
{
    BackgroundHarness h;
    h.startWithTwoStations();
    std::vector<std::string> order;
    const auto lookUp = [](PositionSearch& positions, const std::string& name) {
        std::string lat, lon;
        double latitude = 0, longitude = 0;
        positions.searchDatabase(lat, lon, name, latitude, longitude);
    };
    h.core->withPositions([&](PositionSearch&) { order.push_back("at once"); });
    EXPECT_EQ(order, (std::vector<std::string> { "at once" }));

    h.core->displayOnHost();
    h.host->raiseMapRedrawn();
    h.core->withPositions([&](PositionSearch& positions) {
        order.push_back("details");
        lookUp(positions, "TEST2");
    });
    h.background.finish();
    // The redraw waiting there started lookups of its own.
    EXPECT_TRUE(h.core->plotPending());
    EXPECT_EQ(order.size(), 1u);
    h.background.finish();
    EXPECT_EQ(order.back(), "details");
    ASSERT_TRUE(h.station("TEST2")->hasPosition);
    EXPECT_EQ(h.station("TEST2")->position.longitude, 3);

    h.files.toRead = 0; // read: the answers are kept from one user to the next
    h.files.lookups.clear();
    for (int i = 0; i < 2; ++i)
        h.core->withPositions([&](PositionSearch& positions) { lookUp(positions, "TEST1"); });
    EXPECT_EQ(h.files.lookups, (std::vector<std::string> { "TEST1" }));

    h.files.toRead = 100 << 20;
    h.core->displayOnHost();
    h.core->withPositions([&](PositionSearch&) { order.push_back("after the unload"); });
    h.core->unload(AddonCore::UnloadReason::HostClosing);
    h.background.finish();
    h.core->withPositions([&](PositionSearch&) { order.push_back("after the unload"); });
    EXPECT_EQ(order.size(), 2u);
}

// What plots and coverage find in the position files becomes history's last known position, at
// the core's clock, found here or in the background; where the files drop a station, coverage
// still places it there.
TEST(AddonHistoryTest, PositionsFoundAreRememberedAndServeWhereTheFilesHaveNone)
{
    for (const bool inBackground : { false, true }) {
        SCOPED_TRACE(inBackground ? "in the background" : "right here");
        BackgroundHarness h;
        h.files.toRead = inBackground ? 100 << 20 : 0;
        h.startWithTwoStations();
        h.utc = 1'766'000'500;
        h.core->displayOnHost();
        h.background.finish();
        const std::optional<StationHistory> station = h.station("TEST1");
        ASSERT_TRUE(station->hasPosition);
        EXPECT_EQ(station->position.latitude, 1);
        EXPECT_EQ(station->position.longitude, 2);
        EXPECT_EQ(station->position.when, 1'766'000'500);
        EXPECT_FALSE(h.station("TEST2")->hasPosition); // not looked up yet

        h.files.entries.erase("TEST1");
        h.takeCalls();
        h.core->showRelayCoverage("RLY1");
        h.background.finish();
        EXPECT_EQ(h.takeCalls(),
            (CallLog { "ShowMap", kCoverageOfBoth[0], kCoverageOfBoth[1], kCoverageOfBoth[2],
                kCoverageOfBoth[3], kCoverageOfBoth[4], kCoverageOfBoth[5] }));
        EXPECT_TRUE(h.station("TEST2")->hasPosition);
    }
}
