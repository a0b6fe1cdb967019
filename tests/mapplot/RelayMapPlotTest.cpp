/*
 * Checks what is drawn on the host's map for one selected table row, and the captions that go with
 * it. Each test passes a row, a recording map and a set of fake positions to plotSelectedStation,
 * then compares the recorded calls, in order and as text, with those expected. A row is the
 * station's call sign, a tab, and its relays, each ended by a comma; a relay with a colon at its
 * end is an IGate, the others are digipeaters.
 */
#include "mapplot/RelayMapPlot.h"

#include "tests/support/FakePositions.h"
#include "tests/support/RecordingHostMap.h"

#include <gtest/gtest.h>

using namespace relaywatch;

namespace {

using Calls = std::vector<std::string>;

// The call sign is padded with spaces to 12 characters. XYZ has no position in the set below, so
// this row covers a digipeater, an IGate and a relay that cannot be placed.
const std::string kTest1Row = "TEST1       \tRLY1,GATE9:,XYZ,";

// Given in degrees, latitude first, but drawn in minutes with longitude first: TEST1 at 52.5,
// -1.25 appears as (-75,3150).
FakePositions digiAndIGatePositions()
{
    FakePositions positions;
    positions.add("TEST1", 52.5, -1.25);
    positions.add("RLY1", 51.0, -2.0);
    positions.add("GATE9", 50.0, 0.5);
    return positions;
}

} // namespace

TEST(RelayMapPlot, DrawsStationDigipeaterAndIGateAndNamesTheRelayWithoutAPosition)
{
    RecordingHostMap map;
    auto positions = digiAndIGatePositions();
    const auto captions = plotSelectedStation(kTest1Row, map, positions);

    // For each relay the line from the station comes before the label.
    EXPECT_EQ(map.calls,
        (Calls {
            "ClearDrawing 5",
            "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
            "DrawLine (-75,3150)-(-120,3060) 65280 0",
            "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
            "DrawLine (-75,3150)-(30,3000) 65280 0",
            "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000",
        }));
    // GATE9 is looked up without its colon, though its label keeps it.
    EXPECT_EQ(positions.lookups, (Calls { "TEST1", "RLY1", "GATE9", "XYZ" }));
    EXPECT_EQ(captions.status, "Position(s) Not found: XYZ ");
    EXPECT_EQ(captions.home, "TEST1");
    // XYZ counts as a digipeater although it could not be drawn.
    EXPECT_EQ(captions.digied, "Used 2 Digi(s)");
    EXPECT_EQ(captions.igated, "Used 1 IGate(s)");
}

TEST(RelayMapPlot, EdgeCases)
{
    // The status keeps its opening words even when nothing is missing. Only elements ended by a
    // comma are looked at, and empty ones are not counted. Lines need a starting point: a station
    // that is not found has none, and one at latitude 0 is labelled but gets no lines either,
    // while the relays are labelled in both cases.
    const struct {
        const char* name;
        std::string row;
        Calls calls;
        const char* status;
        const char* digied;
        const char* igated;
    } cases[] = {
        { "empty relay list", "TEST1       \t",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000" },
            "Position(s) Not found: ", "Used 0 Digi(s)", "Used 0 IGate(s)" },
        { "everything found", "TEST1       \tRLY1,",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
                "DrawLine (-75,3150)-(-120,3060) 65280 0",
                "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000" },
            "Position(s) Not found: ", "Used 1 Digi(s)", "Used 0 IGate(s)" },
        { "empty element skipped and not counted", "TEST1       \t,,XYZ,",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000" },
            "Position(s) Not found: XYZ ", "Used 1 Digi(s)", "Used 0 IGate(s)" },
        { "no final comma: the last relay is not looked at", "TEST1       \tXYZ,RLY1",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000" },
            "Position(s) Not found: XYZ ", "Used 1 Digi(s)", "Used 0 IGate(s)" },
        { "station without a position: labels but no lines", "NOWHERE     \tRLY1,GATE9:,",
            { "ClearDrawing 5", "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
                "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000" },
            "Position(s) Not found: NOWHERE ", "Used 1 Digi(s)", "Used 1 IGate(s)" },
        { "station on the equator: labels, no lines", "EQUATOR     \tRLY1,",
            { "ClearDrawing 5", "DrawText EQUATOR (600,0) 65280 '' 0 0000",
                "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000" },
            "Position(s) Not found: ", "Used 1 Digi(s)", "Used 0 IGate(s)" },
        { "IGate name is looked up without its colon and spaces, drawn as it stands",
            "TEST1       \t GATE9 :,",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
                "DrawLine (-75,3150)-(30,3000) 65280 0",
                "DrawText  GATE9 : (30,3000) 65535 'ARIAL' 12 1000" },
            "Position(s) Not found: ", "Used 0 Digi(s)", "Used 1 IGate(s)" },
        { "row without a tab", "TEST1",
            { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000" },
            "Position(s) Not found: ", "Used 0 Digi(s)", "Used 0 IGate(s)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHostMap map;
        auto positions = digiAndIGatePositions();
        // Ten degrees east at latitude 0, which is drawn at (600,0).
        positions.add("EQUATOR", 0.0, 10.0);
        const auto captions = plotSelectedStation(c.row, map, positions);
        EXPECT_EQ(map.calls, c.calls);
        EXPECT_EQ(captions.status, c.status);
        EXPECT_EQ(captions.digied, c.digied);
        EXPECT_EQ(captions.igated, c.igated);
    }
}

TEST(RelayMapPlot, PositionWithAnEmptyTextIsNotFoundWhateverItsNumbers)
{
    RecordingHostMap map;
    auto positions = digiAndIGatePositions();
    // The decimal numbers stay valid; the empty longitude text alone makes the relay count as
    // missing.
    positions.entries["RLY1"].lon = "";
    const auto captions = plotSelectedStation("TEST1       \tRLY1,", map, positions);
    EXPECT_EQ(map.calls, (Calls { "ClearDrawing 5", "DrawText TEST1 (-75,3150) 65280 '' 0 0000" }));
    EXPECT_EQ(captions.status, "Position(s) Not found: RLY1 ");
}

TEST(RelayMapPlot, PlottingTwiceGivesTheSameCounts)
{
    RecordingHostMap map;
    auto positions = digiAndIGatePositions();
    const auto first = plotSelectedStation(kTest1Row, map, positions);
    const auto second = plotSelectedStation(kTest1Row, map, positions);
    EXPECT_EQ(second.digied, first.digied);
    EXPECT_EQ(second.igated, first.igated);
    EXPECT_EQ(second.status, first.status);
    // The recording map keeps the calls of both plots, six each, while the counts in the captions
    // start again from zero.
    EXPECT_EQ(map.calls.size(), 12u);
}
