// Positions the files gave, remembered by history as its stations' last known ones, and used
// where the files no longer have them: in details, coverage and the export, and after a restart.
#include "history/RememberedPositions.h"
#include "history/HistoryExport.h"
#include "history/HistoryStorage.h"
#include "history/RelayCoverage.h"
#include "history/StationDetails.h"
#include "positions/PositionDatabase.h"
#include "tests/support/FakePositions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

TEST(RememberedPositionsTest, FoundPositionsAreNotedAndRemembered)
{
    FakePositions files;
    files.add("TEST1", 51.0, 0.5);
    files.add("RLY1", 52.0, 1.0);
    // Stands in front of another lookup, passes each question on and notes the names that were
    // found. NOBODY is asked for between the other two and leaves no note, so RLY1 is at place 1.
    NotingPositions noting(files);
    for (const char* name : { "TEST1", "NOBODY", "RLY1" }) {
        std::string lat, lon;
        double latitude = 0, longitude = 0;
        noting.searchDatabase(lat, lon, name, latitude, longitude);
    }
    const std::vector<FoundPosition> found = noting.take();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].name, "RLY1");
    EXPECT_EQ(found[1].latitude, 52.0);
    // take() hands over the notes and leaves none behind, so a second call does not give the same
    // positions again.
    EXPECT_TRUE(noting.take().empty());

    RelayHistory history;
    history.recordBeacon("TEST1", "TEST1>APRS,RLY1* Port=1", 100);
    rememberPositions(history, found, 1000); // RLY1 is no station of history: let go
    EXPECT_EQ(history.station("RLY1"), nullptr);
    // A reference, not a copy: the loop below reads each new position through it. This relies on
    // history changing the station in place, and no station is added in the meantime.
    const StationHistory& station = *history.station("TEST1");
    ASSERT_TRUE(station.hasPosition);
    EXPECT_EQ(station.position.latitude, 51.0);
    EXPECT_EQ(station.position.longitude, 0.5);
    EXPECT_EQ(station.position.when, 1000);

    // Seen again at the same place it keeps its date; moved, it is dated anew.
    const struct {
        double latitude;
        double longitude;
        UtcSeconds now;
        UtcSeconds when;
    } cases[]
        = { { 51.0, 0.5, 2000, 1000 }, { 51.0, 0.75, 3000, 3000 }, { 50.0, 0.75, 4000, 4000 } };
    // Each case starts from the position the one before it left, so their order matters. The first
    // repeats the place and keeps date 1000, the second changes the longitude alone, and the third
    // the latitude alone.
    for (const auto& c : cases) {
        rememberPositions(history, { { "TEST1", c.latitude, c.longitude } }, c.now);
        EXPECT_EQ(station.position.latitude, c.latitude);
        EXPECT_EQ(station.position.longitude, c.longitude);
        EXPECT_EQ(station.position.when, c.when) << c.now;
    }
}

TEST(RememberedPositionsTest, TheFilesGoFirstThenHistory)
{
    RelayHistory history;
    history.recordBeacon("TEST1", "TEST1>APRS Port=1", 100);
    history.recordBeacon("TEST2", "TEST2>APRS Port=1", 100);
    history.setPosition("TEST1", { 10.0, 20.0, 100 });
    FakePositions files;
    files.add("TEST1", 11.0, 21.0);
    const struct {
        const char* name;
        PositionSearch* positions;
        bool located;
        double latitude;
    } cases[] = {
        { "TEST1", &files, true, 11.0 },
        { "TEST1", nullptr, true, 10.0 },
        { "TEST2", &files, false, -1 }, // neither knows it
        { "", &files, false, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.positions ? " with files" : " without files"));
        // The start value also serves as the expected latitude where nothing is found: a failed
        // search must leave the caller's numbers as they were.
        double latitude = -1, longitude = -1;
        EXPECT_EQ(locate(history, c.positions, c.name, latitude, longitude), c.located);
        EXPECT_EQ(latitude, c.latitude);
    }
    // Four searches, but two questions to the files: the one without files cannot ask, and an
    // empty name is turned away before the lookup.
    EXPECT_EQ(files.lookups, (std::vector<std::string> { "TEST1", "TEST2" }));
}

// STNPOS.OUT as the host writes it, one record a station.
void writePositions(const std::filesystem::path& folder, const std::vector<std::string>& records)
{
    // Binary, so that the line ends are written as they stand on Windows too. Truncating makes a
    // second call replace the first set of records, which is how TEST1 leaves the files below.
    std::ofstream out(folder / "STNPOS.OUT", std::ios::binary | std::ios::trunc);
    for (const std::string& record : records)
        out << record << "\r\n";
}

// The coordinates are degrees and minutes: 5100.00N is 51 degrees north and 00100.00E is 1 degree
// east. The two stations lie one degree of longitude apart, about 111.2 km times the cosine of 51
// degrees, which is 70.0 km.
const std::string kTest1 = "1|TEST1|20261225|100000|5100.00N|00000.00E|/>|x|0|0";
const std::string kRly1 = "1|RLY1|20261225|100000|5100.00N|00100.00E|/>|x|0|0";

TEST(RememberedPositionsTest, APositionThatLeftTheFilesIsStillUsedAfterARestart)
{
    TempFolder folder;
    const std::filesystem::path db = folder.path() / kHistoryFileName;
    if (!historyStorageBuilt())
        GTEST_SKIP() << "a build without SQLite keeps no history across a restart";
    writePositions(folder.path(), { kTest1, kRly1 });
    {
        // This history lives in a block of its own. It is gone before the second one opens the
        // same database, as it would be after a restart.
        RelayHistory history;
        history.attachStore(openHistoryStore(db).store, {});
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=1", 100);
        PositionDatabase files(folder.path());
        NotingPositions noting(files);
        // Working out a distance needs both positions, and looking them up through noting is what
        // notes them. So this has to come before take().
        ASSERT_TRUE(stationDetails(history, "TEST1", &noting).front().hasDistance);
        rememberPositions(history, noting.take(), 200);
        // Writes to the store before the block ends, so that the next history can read the
        // position back.
        history.flush();
    }
    writePositions(folder.path(), { kRly1 }); // the host's files dropped TEST1

    RelayHistory history;
    history.attachStore(openHistoryStore(db).store, {});
    // The files now know RLY1 alone, so any place for TEST1 from here on must come from the stored
    // history.
    PositionDatabase files(folder.path());
    const auto details = stationDetails(history, "TEST1", &files);
    // One relay, though the path names two: WIDE2-1 carries no star, so it is not counted as
    // having relayed the beacon.
    ASSERT_EQ(details.size(), 1u);
    ASSERT_TRUE(details[0].hasDistance);
    EXPECT_NEAR(details[0].distanceKm, 70.0, 0.1);

    const RelayCoverage coverage = relayCoverage(history, "RLY1", &files);
    ASSERT_EQ(coverage.stations.size(), 1u);
    EXPECT_TRUE(coverage.stations[0].located);
    EXPECT_NEAR(coverage.medianKm, 70.0, 0.1);

    std::ostringstream exported;
    writeExport(ExportFormat::GeoJson, history, {}, &files, exported);
    // GeoJSON puts the longitude first, so TEST1 at 51 north and 0 east is written with the 0 in
    // front.
    EXPECT_NE(exported.str().find("[0.000000,51.000000]"), std::string::npos) << exported.str();
}

} // namespace
