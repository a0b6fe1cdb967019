// A station's details: its relays with counts, distances where both positions are known, in
// the order asked for; positions kept between openings until the files change.
#include "history/StationDetails.h"
#include "history/CachedPositions.h"
#include "positions/PositionDatabase.h"
#include "tests/support/FakePositions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<std::string> names(const std::vector<RelayDetail>& details)
{
    std::vector<std::string> out;
    for (const RelayDetail& detail : details)
        out.push_back(detail.relay);
    return out;
}

class StationDetailsTest : public testing::Test {
protected:
    void SetUp() override
    {
        history.recordBeacon("TEST1", "TEST1>APRS,FAR*,NEAR* Port=1", 100);
        history.recordBeacon("TEST1", "TEST1>APRS,NEAR*,qAR,GATE9:", 200);
        history.recordBeacon("TEST1", "TEST1>APRS,NOWHERE* Port=2", 300);
        positions.add("TEST1", 51.0, 0.0);
        positions.add("NEAR", 51.0, 1.0); // about 70 km east
        positions.add("FAR", 48.0, 2.0);
        positions.add("GATE9", 51.0, 0.0); // the same place
    }
    RelayHistory history;
    FakePositions positions;
};

TEST_F(StationDetailsTest, CountsAndDistances)
{
    const auto details = stationDetails(history, "TEST1", &positions);
    ASSERT_EQ(names(details), (std::vector<std::string> { "FAR", "GATE9:", "NEAR", "NOWHERE" }));
    EXPECT_FALSE(details[0].igate);
    EXPECT_TRUE(details[1].igate);
    EXPECT_EQ(details[2].use.packets, 2u);
    EXPECT_NEAR(details[2].distanceKm, 69.98, 0.1);
    EXPECT_NEAR(details[1].distanceKm, 0.0, 1e-9);
    EXPECT_FALSE(details[3].hasDistance);
    EXPECT_TRUE(stationDetails(history, "NOBODY", &positions).empty());
    // Without positions there are counts and no distances.
    for (const RelayDetail& detail : stationDetails(history, "TEST1", nullptr))
        EXPECT_FALSE(detail.hasDistance);
}

TEST_F(StationDetailsTest, SortsEveryWay)
{
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::Distance)),
        (std::vector<std::string> { "GATE9:", "NEAR", "FAR", "NOWHERE" }));
    // Unknown distances stay last either way.
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::Distance, true)),
        (std::vector<std::string> { "FAR", "NEAR", "GATE9:", "NOWHERE" }));
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::Packets, true)),
        (std::vector<std::string> { "NEAR", "FAR", "GATE9:", "NOWHERE" }));
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::LastHeard, true)),
        (std::vector<std::string> { "NOWHERE", "GATE9:", "NEAR", "FAR" }));
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::FirstHeard)),
        (std::vector<std::string> { "FAR", "NEAR", "GATE9:", "NOWHERE" }));
    EXPECT_EQ(names(stationDetails(history, "TEST1", &positions, DetailOrder::Relay, true)),
        (std::vector<std::string> { "NOWHERE", "NEAR", "GATE9:", "FAR" }));
}

// The files' position goes first; the one history remembers serves where they have none, for
// the station and for a relay that is a station of history.
TEST_F(StationDetailsTest, APositionHistoryKnowsServesWhereTheFilesHaveNone)
{
    history.setPosition("TEST1", { 48.0, 2.0, 300 });
    auto details = stationDetails(history, "TEST1", &positions, DetailOrder::Distance);
    EXPECT_EQ(details.front().relay, "GATE9:");
    EXPECT_NEAR(details.front().distanceKm, 0.0, 1e-9);

    positions.entries.erase("TEST1");
    details = stationDetails(history, "TEST1", &positions, DetailOrder::Distance);
    EXPECT_EQ(details.front().relay, "FAR");
    EXPECT_NEAR(details.front().distanceKm, 0.0, 1e-9);

    history.recordBeacon("NOWHERE", "NOWHERE>APRS Port=1", 400);
    history.setPosition("NOWHERE", { 48.0, 3.0, 400 });
    details = stationDetails(history, "TEST1", nullptr, DetailOrder::Distance);
    ASSERT_TRUE(details.front().hasDistance);
    EXPECT_EQ(details.front().relay, "NOWHERE");
    EXPECT_NEAR(details.front().distanceKm, 74.4, 0.1);
    EXPECT_FALSE(details[1].hasDistance);
}

TEST_F(StationDetailsTest, PositionsAreKeptBetweenOpenings)
{
    CachedPositions cached(positions);
    stationDetails(history, "TEST1", &cached);
    const std::size_t asked = positions.lookups.size();
    EXPECT_EQ(asked, 5u); // the station and its four relays
    cached.refresh();
    stationDetails(history, "TEST1", &cached);
    EXPECT_EQ(positions.lookups.size(), asked);
}

// Kept answers go when the files change, also when another user of the same lookup read the
// change first, and when a file goes away.
TEST(CachedPositionsTest, KeptAnswersGoWhenTheFilesChange)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "STNPOS.OUT";
    const auto write = [&](const std::string& latitude, int padding) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "1|TEST1|x|x|" << latitude << "|00000.00E|x|x|x|x\r\n"
            << std::string(static_cast<std::size_t>(padding), '\n');
    };
    PositionDatabase files(folder.path());
    CachedPositions cached(files);
    const auto latitude = [&](PositionSearch& search) {
        std::string lat, lon;
        double decimalLat = 0, decimalLon = 0;
        search.searchDatabase(lat, lon, "TEST1", decimalLat, decimalLon);
        return lat;
    };
    write("5100.00N", 0);
    cached.refresh();
    EXPECT_EQ(latitude(cached), "5100.00N");

    const struct {
        const char* change;
        std::string latitude; // written; empty: the file removed
        bool readElsewhere;
    } cases[] = {
        { "rewritten", "5200.00N", false },
        { "rewritten and read by another lookup first", "5300.00N", true },
        { "removed", "", false },
        { "written again and read elsewhere", "5400.00N", true },
    };
    int padding = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        if (c.latitude.empty())
            std::filesystem::remove(file);
        else
            write(c.latitude, ++padding); // a new size: seen however coarse the clock
        if (c.readElsewhere) {
            EXPECT_EQ(latitude(files), c.latitude);
        }
        cached.refresh();
        EXPECT_EQ(latitude(cached), c.latitude);
    }
}

} // namespace
