// Export of the history: CSV rows, GeoJSON checked by an RFC 7946 validator from the npm
// registry (installed into the build folder by the test set-up), KML checked as XML.
#include "history/HistoryExport.h"
#include "tests/support/FakePositions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

using namespace relaywatch;

namespace {

// Runs command and gives its exit status and standard output.
std::pair<int, std::string> run(const std::string& command)
{
    // Reads the whole output before it asks for the status. popen connects standard output alone,
    // so callers that want the error text as well add 2>&1 to the command.
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return { -1, output };
    char buffer[4096];
    std::size_t got;
    // Reading goes on to the end of the output, so the command cannot block on a full pipe while
    // pclose waits for it to end.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, which no check for 0 accepts.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, output };
}

// Counts the places where what begins, overlaps included, because the search resumes one character
// after each hit: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The history, positions and station list that the export tests share. The expected rows, points
// and lines below are counted from exactly this data, so a beacon or position added here changes
// them.
class HistoryExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 86400 is one day after the epoch, 1970-01-02T00:00:00Z, and the next beacon comes 3661
        // seconds later, at 01:01:01. WIDE2-1 is an alias and gives no relay row.
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=2", 86400);
        history.recordBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:", 86400 + 3661);
        history.recordBeacon("TEST2", "TEST2>APRS,WIDE1-1 Port=1", 1767225600);
        // A callsign with a quote, markup characters and a byte that is not valid UTF-8, to
        // exercise the escaping of all three formats. The literal is split after \x01 because B, A
        // and D are hex digits and would be read as part of the escape.
        history.recordBeacon("Q\"T;\xE9<&>",
            "Q\"T;\xE9<&>>APRS,RLY1*,\x01"
            "BAD* Port=1",
            5);
        // TEST1 has its position from the history itself; the other positions come from the
        // separate source below.
        history.setPosition("TEST1", { 51.5, -0.125, 90000 });
        positions.add("TEST2", 48.25, 11.5);
        positions.add("RLY1", 51.0, 0.5);
        // Added without the colon, while the relay is recorded as "GATE9:". The GeoJSON test
        // expects a point and a line for it, so the lookup has to bridge that difference.
        positions.add("GATE9", 50.0, 1.0);
        positions.add("\x01"
                      "BAD",
            10.0, 10.0);
        positions.add("Q\"T;\xE9<&>", -33.5, 151.25);
        // A station of the list that history has not heard, and one whose list holds more.
        listed = { { "OLD1", "RLY1,GATE7:," }, { "TEST2", "RLY8," } };
    }

    std::string exported(ExportFormat format)
    {
        std::ostringstream out;
        writeExport(format, history, listed, &positions, out);
        return out.str();
    }

    RelayHistory history;
    FakePositions positions;
    std::vector<ListFileLine> listed;
    TempFolder folder;
};

TEST(ExportFormatTest, FromTheFileName)
{
    // The extension decides, whatever its case. A bare "csv" has no extension and gives no format,
    // like an unknown or empty name.
    EXPECT_EQ(exportFormatFor("a/b/out.csv"), ExportFormat::Csv);
    EXPECT_EQ(exportFormatFor("OUT.GeoJSON"), ExportFormat::GeoJson);
    EXPECT_EQ(exportFormatFor("x.kml"), ExportFormat::Kml);
    EXPECT_EQ(exportFormatFor("x.json"), std::nullopt);
    EXPECT_EQ(exportFormatFor("csv"), std::nullopt);
    EXPECT_EQ(exportFormatFor(""), std::nullopt);
}

TEST_F(HistoryExportTest, CsvHasOneRowPerStationAndRelay)
{
    // Rows are ordered by callsign. OLD1 is only listed, so its counts and times stay empty. RLY1
    // of TEST1 has 2 packets, one by radio and one by internet, and keeps port 2 from the radio
    // one. RLY8 is only listed for TEST2, so its relay columns are empty while the station columns
    // are filled. The 8-bit byte is written unchanged here.
    const std::string expected
        = "callsign,relay,role,packets,radio_packets,internet_packets,first_heard,last_heard,"
          "port,station_packets,station_first_heard,station_last_heard,direct_packets,"
          "last_direct,last_path,latitude,longitude\r\n"
          "OLD1,RLY1,digipeater,,,,,,,,,,,,,,\r\n"
          "OLD1,GATE7:,igate,,,,,,,,,,,,,,\r\n"
          "\"Q\"\"T;\xE9<&>\",RLY1,digipeater,1,1,0,1970-01-01T00:00:05Z,1970-01-01T00:00:05Z,1,"
          "1,1970-01-01T00:00:05Z,1970-01-01T00:00:05Z,0,,"
          "\"Q\"\"T;\xE9<&>>APRS,RLY1*,\x01"
          "BAD* Port=1\",-33.500000,151.250000\r\n"
          "\"Q\"\"T;\xE9<&>\",\x01"
          "BAD,digipeater,1,1,0,1970-01-01T00:00:05Z,"
          "1970-01-01T00:00:05Z,1,1,1970-01-01T00:00:05Z,1970-01-01T00:00:05Z,0,,"
          "\"Q\"\"T;\xE9<&>>APRS,RLY1*,\x01"
          "BAD* Port=1\",-33.500000,151.250000\r\n"
          "TEST1,RLY1,digipeater,2,1,1,1970-01-02T00:00:00Z,1970-01-02T01:01:01Z,2,"
          "2,1970-01-02T00:00:00Z,1970-01-02T01:01:01Z,0,,\"TEST1>APRS,RLY1*,qAR,GATE9:\","
          "51.500000,-0.125000\r\n"
          "TEST1,GATE9:,igate,1,0,1,1970-01-02T01:01:01Z,1970-01-02T01:01:01Z,,"
          "2,1970-01-02T00:00:00Z,1970-01-02T01:01:01Z,0,,\"TEST1>APRS,RLY1*,qAR,GATE9:\","
          "51.500000,-0.125000\r\n"
          "TEST2,RLY8,digipeater,,,,,,,1,2026-01-01T00:00:00Z,2026-01-01T00:00:00Z,1,"
          "2026-01-01T00:00:00Z,\"TEST2>APRS,WIDE1-1 Port=1\",48.250000,11.500000\r\n";
    EXPECT_EQ(exported(ExportFormat::Csv), expected);
}

TEST_F(HistoryExportTest, CsvOfAStationWithoutRelays)
{
    RelayHistory lone;
    lone.recordBeacon("TEST2", "TEST2>APRS Port=1", 60);
    std::ostringstream out;
    writeExport(ExportFormat::Csv, lone, {}, nullptr, out);
    // Skips the header row with its two-character line end. The station still gets one row, with
    // the relay columns empty, and without a position source the last two columns are empty too.
    EXPECT_EQ(out.str().substr(out.str().find("\r\n") + 2),
        "TEST2,,,,,,,,,1,1970-01-01T00:01:00Z,1970-01-01T00:01:00Z,1,1970-01-01T00:01:00Z,"
        "TEST2>APRS Port=1,,\r\n");
}

TEST_F(HistoryExportTest, GeoJsonIsValidRfc7946)
{
    const std::string text = exported(ExportFormat::GeoJson);
    // Points: TEST1, TEST2, the odd call (OLD1 has no position); RLY1, GATE9:, the odd relay.
    EXPECT_EQ(count(text, "\"role\":\"station\""), 3u);
    // RLY1 and the odd relay. RLY8 and GATE7: have no position and so get no point.
    EXPECT_EQ(count(text, "\"role\":\"digipeater\""), 2u);
    EXPECT_EQ(count(text, "\"role\":\"igate\""), 1u);
    // Lines where both ends are known: TEST1-RLY1, TEST1-GATE9:, odd-RLY1, odd-BAD.
    EXPECT_EQ(count(text, "\"role\":\"link\""), 4u);
    // GeoJSON puts longitude before latitude, the reverse of the CSV columns.
    EXPECT_NE(
        text.find("{\"type\":\"Point\",\"coordinates\":[-0.125000,51.500000]}"), std::string::npos);
    // The byte E9 becomes the two UTF-8 bytes C3 A9, since JSON text has to be UTF-8, and the
    // quote is escaped with a backslash.
    EXPECT_NE(text.find("\"callsign\":\"Q\\\"T;\xC3\xA9<&>\""), std::string::npos);
    EXPECT_NE(text.find("\\u0001BAD"), std::string::npos);

    const char* validator = RELAYWATCH_GEOJSON_VALIDATOR;
    // The skip comes after the text checks above, so those run even on a machine without the
    // validator.
    if (std::string(validator).empty() || !std::filesystem::exists(validator))
        GTEST_SKIP() << "no GeoJSON validator: node and npm are needed";
    const std::filesystem::path validatorFolder = std::filesystem::path(validator).parent_path();
    // Installed on the first run and found in the folder by later ones, which then need no
    // network.
    if (!std::filesystem::exists(validatorFolder / "node_modules/@placemarkio/check-geojson")) {
        const auto [installed, log]
            = run(std::string(RELAYWATCH_NPM) + " install --no-audit --no-fund --no-save --prefix "
                + validatorFolder.string() + " @placemarkio/check-geojson@0.1.14 2>&1");
        ASSERT_EQ(installed, 0) << "npm could not install the validator:\n" << log;
    }
    folder.write("out.geojson", text);
    const auto [status, output] = run("node " + std::string(validator) + " "
        + (folder.path() / "out.geojson").string() + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    // Six points and four lines make ten features.
    EXPECT_EQ(output, "features 10\n");

    // The validator does find faults: a position with one number.
    folder.write("bad.geojson",
        "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":{"
        "\"type\":\"Point\",\"coordinates\":[1]},\"properties\":{}}]}");
    // Without this check, a validator that accepted everything would let the test pass.
    EXPECT_NE(run("node " + std::string(validator) + " " + (folder.path() / "bad.geojson").string()
                  + " 2>&1")
                  .first,
        0);
}

TEST_F(HistoryExportTest, KmlIsWellFormed)
{
    const std::string text = exported(ExportFormat::Kml);
    // Three stations and three relays with known positions, the same places as in the GeoJSON.
    EXPECT_EQ(count(text, "<Point>"), 6u);
    EXPECT_EQ(count(text, "<LineString>"), 4u);
    EXPECT_NE(text.find("<name>Q&quot;T;\xC3\xA9&lt;&amp;&gt;</name>"), std::string::npos);
    folder.write("out.kml", text);
    // minidom raises an exception on XML that is not well formed, which ends python3 with a
    // nonzero status. The control character in the odd relay name is not allowed in XML 1.0, so it
    // must not reach the file as it is.
    const auto [status, output] = run("python3 -c 'import sys, xml.dom.minidom as m; "
                                      "d = m.parse(sys.argv[1]); "
                                      "print(len(d.getElementsByTagName(\"Placemark\")))' "
        + (folder.path() / "out.kml").string() + " 2>&1");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "10\n");
}

} // namespace
