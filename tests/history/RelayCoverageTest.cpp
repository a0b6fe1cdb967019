// A relay's coverage: the stations it carried, drawn through the host's map calls with the
// station plot's colours; the filters; the furthest station and the median distance.
#include "history/RelayCoverage.h"

#include "tests/support/FakePositions.h"
#include "tests/support/RecordingHostMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

using Calls = std::vector<std::string>;

// Keeps the order of coverage.stations, so comparing with a list checks the sorting as well as the
// membership.
std::vector<std::string> callsigns(const RelayCoverage& coverage)
{
    std::vector<std::string> out;
    for (const CoveredStation& station : coverage.stations)
        out.push_back(station.callsign);
    return out;
}

// Googletest builds a new fixture for each test, so a test may erase a position without disturbing
// the others.
class RelayCoverageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Through RLY1 on the air: TEST2, TEST1 (also direct), TEST3 (no position).
        history.recordBeacon("TEST2", "TEST2>APRS,RLY1* Port=1", 100);
        // TEST1 is recorded after TEST2, so a list in order of arrival would differ from the one
        // by call sign that the tests expect.
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,OTHER* Port=1", 110);
        // The same station without a relay: this is what lets TEST1 through the HeardDirect
        // filter, while its use of RLY1 stays.
        history.recordBeacon("TEST1", "TEST1>APRS Port=1", 120);
        history.recordBeacon("TEST3", "TEST3>APRS,RLY1* Port=2", 130);
        // Through the internet, via GATE9 (TEST4 by way of RLY1).
        history.recordBeacon("TEST4", "TEST4>APRS,RLY1*,qAR,GATE9:", 140);
        // Comes in through GATE9 without RLY1, so it must be missing from RLY1's coverage.
        history.recordBeacon("TEST5", "TEST5>APRS,TCPIP*,qAC,GATE9:", 150);
        positions.add("RLY1", 51.0, -2.0);
        // Stored without the colon that history keeps in the relay name GATE9:, so the lookup has
        // to bring the two together.
        positions.add("GATE9", 50.0, 0.5);
        positions.add("TEST1", 52.5, -1.25);
        positions.add("TEST2", 51.0, -1.0); // about 70 km east of RLY1
        positions.add("TEST4", 51.0, -3.0);
        positions.add("TEST5", 50.0, 0.5);
    }
    RelayHistory history;
    FakePositions positions;
};

TEST_F(RelayCoverageTest, DrawsTheRelayThenEveryStationItCarried)
{
    const auto coverage = relayCoverage(history, "RLY1", &positions);
    // TEST3 belongs to the coverage even without a position; it is missing from the drawing alone.
    EXPECT_EQ(callsigns(coverage), (Calls { "TEST1", "TEST2", "TEST3", "TEST4" }));
    RecordingHostMap map;
    const auto captions = plotRelayCoverage(coverage, map);
    // Map coordinates are minutes of arc, longitude first: RLY1 at 51.0, -2.0 becomes (-120,3060),
    // and TEST1 at 52.5, -1.25 becomes (-75,3150). The order of calls counts too: clearing, the
    // relay's label, then a line and a label for each station.
    EXPECT_EQ(map.calls,
        (Calls {
            "ClearDrawing 5",
            "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
            "DrawLine (-120,3060)-(-75,3150) 65280 0",
            "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
            "DrawLine (-120,3060)-(-60,3060) 65280 0",
            "DrawText TEST2 (-60,3060) 65280 '' 0 0000",
            "DrawLine (-120,3060)-(-180,3060) 65280 0",
            "DrawText TEST4 (-180,3060) 65280 '' 0 0000",
        }));
    // Each missing name is followed by a space, the last one too.
    EXPECT_EQ(captions.status, "Position(s) Not found: TEST3 ");
    EXPECT_EQ(captions.home, "RLY1");
    // Four with TEST3, which is counted although it could not be drawn.
    EXPECT_EQ(captions.digied, "Carried 4 Station(s)");
    // TEST2 and TEST4 lie one degree east and west of RLY1, about 70.0 km each; with TEST1 at
    // 174.6 km the middle of the three is 70.0. TEST3 has no distance and takes no part.
    EXPECT_EQ(captions.igated, "Furthest TEST1 174.6 km, median 70.0 km");
}

TEST_F(RelayCoverageTest, AnIGateInYellowAndARelayWithoutAPosition)
{
    RecordingHostMap map;
    plotRelayCoverage(relayCoverage(history, "GATE9:", &positions), map);
    // The label keeps the colon, and 65535 is the yellow of the test's name. TEST5 stands at the
    // gate's own position, so its line has no length but is still drawn.
    EXPECT_EQ(map.calls,
        (Calls {
            "ClearDrawing 5",
            "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000",
            "DrawLine (30,3000)-(-180,3060) 65280 0",
            "DrawText TEST4 (-180,3060) 65280 '' 0 0000",
            "DrawLine (30,3000)-(30,3000) 65280 0",
            "DrawText TEST5 (30,3000) 65280 '' 0 0000",
        }));

    // Without the relay's position: the stations' labels, no lines, no distances.
    positions.entries.erase("RLY1");
    // The recorder adds to its list, so the calls of the first plot have to go before the next
    // comparison.
    map.calls.clear();
    // Worked out after the erase, because the relay's position is looked up while the coverage is
    // built.
    const auto coverage = relayCoverage(history, "RLY1", &positions);
    const auto captions = plotRelayCoverage(coverage, map);
    EXPECT_EQ(map.calls,
        (Calls {
            "ClearDrawing 5",
            "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
            "DrawText TEST2 (-60,3060) 65280 '' 0 0000",
            "DrawText TEST4 (-180,3060) 65280 '' 0 0000",
        }));
    // The relay itself comes first among the missing, before its stations.
    EXPECT_EQ(captions.status, "Position(s) Not found: RLY1 TEST3 ");
    EXPECT_EQ(captions.igated, "");
    // Three of the stations have positions, but a distance needs both ends.
    EXPECT_EQ(coverage.withDistance, 0u);

    // A relay history never heard: only the clearing and its name.
    map.calls.clear();
    const auto none = plotRelayCoverage(relayCoverage(history, "NOBODY", &positions), map);
    // With neither a position nor stations there is nothing to label, yet the old drawing is still
    // cleared.
    EXPECT_EQ(map.calls, (Calls { "ClearDrawing 5" }));
    EXPECT_EQ(none.status, "Position(s) Not found: NOBODY ");
    EXPECT_EQ(none.digied, "Carried 0 Station(s)");
}

TEST_F(RelayCoverageTest, Filters)
{
    const struct {
        HistoryFilter filter;
        const char* relay;
        // In the expected order. An empty list means that the relay carried nothing that fits:
        // GATE9: has internet traffic alone, so RadioOnly leaves none.
        Calls stations;
    } cases[] = {
        { HistoryFilter::All, "GATE9:", { "TEST4", "TEST5" } },
        { HistoryFilter::RadioOnly, "RLY1", { "TEST1", "TEST2", "TEST3" } },
        { HistoryFilter::RadioOnly, "GATE9:", {} },
        { HistoryFilter::InternetOnly, "GATE9:", { "TEST4", "TEST5" } },
        { HistoryFilter::InternetOnly, "RLY1", { "TEST4" } },
        { HistoryFilter::HeardDirect, "RLY1", { "TEST1" } },
    };
    for (const auto& c : cases) {
        // Relays and filters repeat in the table, so a failure needs both to be traced to its row.
        SCOPED_TRACE(std::string(filterName(c.filter)) + " " + c.relay);
        // HeardDirect looks at the station, not at the relay's use: of RLY1's four stations only
        // TEST1 was also heard without a relay.
        EXPECT_EQ(callsigns(relayCoverage(history, c.relay, &positions, c.filter)), c.stations);
    }

    // The list's rows: a station passes when any of its history fits.
    EXPECT_TRUE(admits(HistoryFilter::All, nullptr));
    // Null stands for a station without history, which passes All and no narrower filter.
    EXPECT_FALSE(admits(HistoryFilter::RadioOnly, nullptr));
    EXPECT_TRUE(admits(HistoryFilter::RadioOnly, history.station("TEST3")));
    EXPECT_FALSE(admits(HistoryFilter::RadioOnly, history.station("TEST4")));
    EXPECT_FALSE(admits(HistoryFilter::RadioOnly, history.station("TEST5")));
    EXPECT_TRUE(admits(HistoryFilter::InternetOnly, history.station("TEST5")));
    EXPECT_FALSE(admits(HistoryFilter::InternetOnly, history.station("TEST2")));
    EXPECT_TRUE(admits(HistoryFilter::HeardDirect, history.station("TEST1")));
    EXPECT_FALSE(admits(HistoryFilter::HeardDirect, history.station("TEST2")));

    // Name and parser have to stay a pair: a filter renamed in one place alone fails here.
    for (const auto filter : { HistoryFilter::All, HistoryFilter::RadioOnly,
             HistoryFilter::InternetOnly, HistoryFilter::HeardDirect })
        EXPECT_EQ(filterFromName(filterName(filter)), filter);
    // Unknown or empty text gives no filter at all, so the caller has to choose its own default.
    EXPECT_EQ(filterFromName("RF"), std::nullopt);
    EXPECT_EQ(filterFromName(""), std::nullopt);
}

TEST(RelayCoverageDistances, FurthestAndMedian)
{
    // Stations due north of a relay on the equator: 1 degree is about 111.2 km.
    const struct {
        const char* name;
        // The position in this list names the station: the first is S0, the second S1. The odd and
        // even cases are out of order, so a median taken without sorting would be wrong: 3, 1, 2
        // gives 2 degrees or 222.39 km, and 4, 1, 2, 3 gives 2.5 degrees or 277.99 km.
        std::vector<double> degrees;
        const char* furthest;
        double furthestKm;
        double medianKm;
    } cases[] = {
        { "one", { 1 }, "S0", 111.19, 111.19 },
        { "odd count", { 3, 1, 2 }, "S0", 333.58, 222.39 },
        { "even count: mean of the middle two", { 4, 1, 2, 3 }, "S0", 444.78, 277.99 },
        { "a tie: the first by call sign", { 1, 2, 2 }, "S1", 222.39, 222.39 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RelayHistory history;
        FakePositions positions;
        // Relay and stations share the longitude, so the distance depends on the latitude alone.
        positions.add("RLY1", 0.0, 10.0);
        for (std::size_t i = 0; i < c.degrees.size(); ++i) {
            const std::string callsign = "S" + std::to_string(i);
            history.recordBeacon(callsign, callsign + ">APRS,RLY1*", 100);
            positions.add(callsign, c.degrees[i], 10.0);
        }
        // A carried station without a position counts as a station but must not enter the
        // distances: taken as 0 km, it would pull the median of the first case from 111.19 down to
        // about 55.6.
        history.recordBeacon("NOPOS", "NOPOS>APRS,RLY1*", 100);
        const auto coverage = relayCoverage(history, "RLY1", &positions);
        EXPECT_EQ(coverage.stations.size(), c.degrees.size() + 1);
        EXPECT_EQ(coverage.withDistance, c.degrees.size());
        EXPECT_EQ(coverage.furthest, c.furthest);
        EXPECT_NEAR(coverage.furthestKm, c.furthestKm, 0.01);
        EXPECT_NEAR(coverage.medianKm, c.medianKm, 0.01);
    }
}

} // namespace
