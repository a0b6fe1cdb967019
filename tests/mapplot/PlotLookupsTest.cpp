#include "mapplot/PlotLookups.h"
#include "mapplot/RelayMapPlot.h"

#include "tests/support/FakePositions.h"
#include "tests/support/RecordingHostMap.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

const std::vector<std::string> kRows = {
    "TEST1       \tRLY1,GATE9:,XYZ,",
    "TEST1       \t",
    "TEST1",
    "  TEST1  \tRLY1,,GATE9:,",
    "TEST1       \tRLY1,GATE9:", // no final comma: GATE9: is not looked at
    "TEST1       \t RLY1 ,:GATE9: ,RLY1,RLY1,",
    "TEST1       \tRLY1,\tGATE9:,", // a second tab ends the relays
    "\t,,,",
};

FakePositions somePositions()
{
    FakePositions positions;
    positions.add("TEST1", 52.5, -1.25);
    positions.add("RLY1", 51.0, -2.0);
    positions.add("GATE9", 50.0, 0.5);
    positions.entries["HALF"] = { "5130.00N", "", 7, 7 };
    return positions;
}

TEST(PlotLookups, NamesThePlotsLookupsInOrder)
{
    for (const std::string& row : kRows) {
        RecordingHostMap map;
        FakePositions positions = somePositions();
        plotSelectedStation(row, map, positions);
        EXPECT_EQ(plotLookupNames(row), positions.lookups) << ::testing::PrintToString(row);
    }
}

// Drawn from answers looked up before, the plot makes the same host calls and captions, and
// asks the lookup nothing more.
TEST(PlotLookups, ThePlotFromAnswersLookedUpBeforeIsTheSame)
{
    for (const std::string& row : kRows) {
        SCOPED_TRACE(::testing::PrintToString(row));
        RecordingHostMap direct;
        FakePositions positions = somePositions();
        const PlotCaptions expected = plotSelectedStation(row, direct, positions);

        FakePositions source = somePositions();
        LookedUpPositions looked = LookedUpPositions::lookUp(plotLookupNames(row), source);
        const std::size_t asked = source.lookups.size();
        RecordingHostMap replayed;
        const PlotCaptions captions = plotSelectedStation(row, replayed, looked);
        EXPECT_EQ(replayed.calls, direct.calls);
        EXPECT_EQ(captions.status, expected.status);
        EXPECT_EQ(captions.home, expected.home);
        EXPECT_EQ(captions.digied, expected.digied);
        EXPECT_EQ(captions.igated, expected.igated);
        EXPECT_EQ(source.lookups.size(), asked);
    }
}

TEST(PlotLookups, AnswersAsTheLookupDidAndAsksItOutOfOrder)
{
    FakePositions source = somePositions();
    LookedUpPositions looked = LookedUpPositions::lookUp({ "TEST1", "HALF", "NONE" }, source);
    std::string lat = "old", lon = "old";
    double decimalLat = -9, decimalLon = -9;
    looked.searchDatabase(lat, lon, "TEST1", decimalLat, decimalLon);
    EXPECT_EQ(lat, "lat");
    EXPECT_EQ(decimalLat, 52.5);
    EXPECT_EQ(decimalLon, -1.25);
    // Not found: the decimal outputs keep what the caller had in them.
    decimalLat = decimalLon = -9;
    looked.searchDatabase(lat, lon, "HALF", decimalLat, decimalLon);
    EXPECT_EQ(lat, "5130.00N");
    EXPECT_EQ(lon, "");
    EXPECT_EQ(decimalLat, -9);
    looked.searchDatabase(lat, lon, "NONE", decimalLat, decimalLon);
    EXPECT_EQ(lat, "");
    EXPECT_EQ(decimalLat, -9);
    // Past the answers held, or out of their order: asked of the source.
    const std::size_t asked = source.lookups.size();
    looked.searchDatabase(lat, lon, "RLY1", decimalLat, decimalLon);
    EXPECT_EQ(decimalLat, 51.0);
    EXPECT_EQ(source.lookups.size(), asked + 1);
}

} // namespace
