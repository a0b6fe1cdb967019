// rwatch --export from outside: the data folder's rwatch.db and rwatch.lst written as CSV,
// GeoJSON or KML without a window (no display is set), and a clear word for what cannot be done.
#include "history/HistoryStorage.h"
#include "history/RelayHistory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

using namespace relaywatch;

namespace {

// The status stays -1 when the pipe cannot be opened or the shell does not exit normally, so it
// cannot pass for one of the exit codes 0, 1 and 2 that the tests expect.
struct Outcome {
    int status = -1;
    std::string output; // standard output and standard error
};

// Runs the program through the shell and waits for it to end. The arguments go into the command
// unquoted, so a space or shell character in a path would split or change them.
Outcome rwatch(const std::string& arguments)
{
    Outcome outcome;
    const std::string command
        = "env -u DISPLAY -u WAYLAND_DISPLAY " RWATCH_EXECUTABLE " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[4096];
    std::size_t got;
    // Reads to the end of the output before pclose; closing the pipe early could break a child
    // that is still writing.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.output.append(buffer, got);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512, which
    // WEXITSTATUS turns back into 2.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// GoogleTest builds a new fixture for each test, so one test can delete or overwrite the history
// without affecting the others.
class RwatchExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // OLD1 is only in the list, with no history or position, while TEST1 is in all three
        // sources.
        folder.write("rwatch.lst", "TEST1       \tRLY1,GATE9:,\r\nOLD1        \tRLY7,\r\n");
        folder.write("STNPOS.OUT",
            "1|TEST1|20261225|100000|5130.00N|00007.50W|/>|Station|0|0\r\n"
            "1|RLY1|20261225|100000|5100.00N|00030.00E|/>|Digi|0|0\r\n");
        RelayHistory history;
        history.attachStore(openHistoryStore(folder.path() / kHistoryFileName).store, {});
        ASSERT_TRUE(history.saving());
        // Times are seconds since 1970: 86400 is 1970-01-02T00:00:00Z and 86460 a minute later.
        // Both beacons name RLY1, only the second GATE9:.
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=1", 86400);
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:", 86460);
        // The beacons must be in the database before the separate rwatch process opens it.
        history.flush();
    }

    std::string path(const char* name) const { return (folder.path() / name).string(); }

    TempFolder folder;
};

TEST_F(RwatchExportTest, WritesCsvFromTheDataFolder)
{
    const Outcome run = rwatch("--folder " + folder.string() + " --export " + path("out.csv"));
    EXPECT_EQ(run.status, 0) << run.output;
    // Standard error is captured too, so this also rules out warnings.
    EXPECT_EQ(run.output, "");
    const std::string csv = folder.read("out.csv");
    EXPECT_NE(csv.find("\r\nOLD1,RLY7,digipeater,,,,,,,,,,,,,,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nTEST1,RLY1,digipeater,2,1,1,1970-01-02T00:00:00Z,"
                       "1970-01-02T00:01:00Z,1,2,"),
        std::string::npos)
        << csv;
    // Minutes become decimal degrees, with west negative: 00007.50W is -(7.5 / 60) = -0.125.
    EXPECT_NE(csv.find(",51.500000,-0.125000\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nTEST1,GATE9:,igate,1,0,1,"), std::string::npos) << csv;
}

TEST_F(RwatchExportTest, WritesGeoJsonAndKml)
{
    ASSERT_EQ(rwatch("--folder " + folder.string() + " --export " + path("out.geojson")).status, 0);
    const std::string geojson = folder.read("out.geojson");
    EXPECT_EQ(geojson.rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
    // GeoJSON puts longitude first; the line runs from TEST1 to RLY1, whose 00030.00E gives 0.5.
    EXPECT_NE(geojson.find("\"coordinates\":[[-0.125000,51.500000],[0.500000,51.000000]]"),
        std::string::npos)
        << geojson;
    // The upper-case name checks that the extension's case does not matter.
    ASSERT_EQ(rwatch("--folder " + folder.string() + " --export " + path("OUT.KML")).status, 0);
    EXPECT_NE(folder.read("OUT.KML").find("<coordinates>-0.125000,51.500000 0.500000,51.000000"),
        std::string::npos);
}

TEST_F(RwatchExportTest, WithoutHistoryTheListIsExported)
{
    std::filesystem::remove(folder.path() / kHistoryFileName);
    const Outcome run = rwatch("--folder " + folder.string() + " --export " + path("out.csv"));
    EXPECT_EQ(run.status, 0) << run.output;
    // The history columns are empty, but the position still comes from STNPOS.OUT.
    EXPECT_NE(folder.read("out.csv").find("\r\nTEST1,GATE9:,igate,,,,,,,,,,,,,51.500000,"),
        std::string::npos);
    // Reading for an export creates nothing.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / kHistoryFileName));
}

TEST_F(RwatchExportTest, SaysWhatItCannotDo)
{
    Outcome run = rwatch("--folder " + folder.string() + " --export " + path("out.txt"));
    // Exit code 2 marks an unusable argument, 1 a failed write.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("--export wants a file ending in .csv, .geojson or .kml"),
        std::string::npos)
        << run.output;

    run = rwatch("--folder " + folder.string() + " --export " + path("no/such/folder/out.csv"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("rwatch: cannot write"), std::string::npos) << run.output;

    // A damaged history is said and left as it is; the list is still exported.
    folder.write(kHistoryFileName, std::string(4096, 'x'));
    run = rwatch("--folder " + folder.string() + " --export " + path("out.csv"));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("rwatch.db"), std::string::npos) << run.output;
    EXPECT_EQ(folder.read(kHistoryFileName), std::string(4096, 'x'));
    EXPECT_NE(folder.read("out.csv").find("\r\nOLD1,RLY7,"), std::string::npos);
}

} // namespace
