/*
 * Checks how a station's position is looked up by call sign in two text files, STNPOS.OUT first
 * and then STNPOS.ALI. Each test writes its files to a temporary folder, asks the database, and
 * compares the texts and decimal numbers that come back. Tests often rewrite, add or remove files
 * between lookups on the same database, so a cached lookup must notice the change and answer just
 * as a fresh scan would. A file system that can be told to fail stands between the database and
 * the disk and also counts its use.
 */
#include "positions/PositionDatabase.h"
#include "positions/PositionText.h"
#include "tests/positions/PositionTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace relaywatch;

namespace {

// What the caller had in its decimal outputs before the call.
constexpr double kUntouched = 1234.5;

// The starting values show what a lookup wrote: the texts are overwritten even when nothing is
// found, the decimal numbers only when both texts are there.
struct Answer {
    std::string lat = "stale";
    std::string lon = "stale";
    double decimalLat = kUntouched;
    double decimalLon = kUntouched;
};

// Ten fields parted by nine "|": the call sign is field 1, the latitude field 4 and the longitude
// field 5, counted from 0.
std::string outRecord(const std::string& callsign, const std::string& lat, const std::string& lon)
{
    return "1|" + callsign + "|20241223|120000|" + lat + "|" + lon + "|/>|comment|0|0";
}

// Also ten fields, but laid out differently: the call sign follows one leading character in field
// 0, and the texts are fields 3 and 4.
std::string aliRecord(const std::string& callsign, const std::string& lat, const std::string& lon)
{
    return "-" + callsign + "|OBJ|20241223|" + lat + "|" + lon + "|/r|comment|0|0|0";
}

std::string lines(std::initializer_list<std::string> records)
{
    std::string text;
    for (const std::string& record : records)
        text += record + "\r\n";
    return text;
}

// Every case runs against the cached lookup and against plain rescanning.
class PositionDatabaseTest : public ::testing::TestWithParam<PositionDatabase::Lookup> {
protected:
    // Starts from a new Answer each time, so nothing an earlier lookup wrote can pass for a result
    // of this one.
    Answer search(const std::string& callsign)
    {
        Answer answer;
        database.searchDatabase(
            answer.lat, answer.lon, callsign, answer.decimalLat, answer.decimalLon);
        return answer;
    }

    // The decimal numbers must equal exactly what the converter gives for the expected texts; its
    // flag is true for a latitude and false for a longitude.
    void expectFound(const std::string& callsign, const std::string& lat, const std::string& lon)
    {
        SCOPED_TRACE("looking up \"" + callsign + "\"");
        const Answer answer = search(callsign);
        EXPECT_EQ(answer.lat, lat);
        EXPECT_EQ(answer.lon, lon);
        EXPECT_EQ(answer.decimalLat, convertRXLatORLonToDecimal(lat, true));
        EXPECT_EQ(answer.decimalLon, convertRXLatORLonToDecimal(lon, false));
    }

    // Texts as given (one or both empty), decimal outputs untouched.
    void expectTexts(const std::string& callsign, const std::string& lat, const std::string& lon)
    {
        SCOPED_TRACE("looking up \"" + callsign + "\"");
        const Answer answer = search(callsign);
        EXPECT_EQ(answer.lat, lat);
        EXPECT_EQ(answer.lon, lon);
        EXPECT_EQ(answer.decimalLat, kUntouched);
        EXPECT_EQ(answer.decimalLon, kUntouched);
    }

    // Also what a failed lookup and a record with both texts empty look like, so tests that must
    // tell these apart put a usable record where a wrong path would find it.
    void expectNotFound(const std::string& callsign) { expectTexts(callsign, "", ""); }

    // The folder and the file system must stay declared before the database, since members are
    // built in that order and the database is built from both. The file system is shared, so a
    // test can set faults and read counts while the database uses it.
    TempFolder folder;
    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
    PositionDatabase database { folder.path(), GetParam(), files };
};

TEST_P(PositionDatabaseTest, PathElementsAreNeverLookedUp)
{
    // Both names have usable records, so an empty answer for WIDE2-2 comes from the name itself
    // and not from a missing station.
    folder.write("STNPOS.OUT",
        lines({ outRecord("WIDE2-2", "5130.00N", "00012.34W"),
            outRecord("wide1-1", "5130.00N", "00012.34W") }));
    // The excluded words count at the start, at the end and between spaces of the name.
    for (const char* name : { "WIDE2-2", "RELAY", "TRACE7-7", "N0CALL-WIDE", " WIDE " }) {
        expectNotFound(name);
        EXPECT_EQ(files->finds + files->opens, 0) << name; // no file was looked at
    }
    expectFound("wide1-1", "5130.00N", "00012.34W"); // only upper case is excluded
}

TEST_P(PositionDatabaseTest, AnswersFromTheFirstFileThatHasBothTexts)
{
    // N0CALL stands in both files with different positions, which shows that STNPOS.OUT wins;
    // G4ABC is only in STNPOS.ALI.
    folder.write("STNPOS.OUT", lines({ outRecord("N0CALL", "5130.00N", "00012.34W") }));
    folder.write("STNPOS.ALI",
        lines({ aliRecord("N0CALL", "3351.20S", "15112.345W"),
            aliRecord("G4ABC", "4807.03N", "01131.000E") }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectFound("G4ABC", "4807.03N", "01131.000E");
    expectNotFound("G4XYZ");
}

TEST_P(PositionDatabaseTest, OnlyTheFirstRecordForAStationCountsInEachFile)
{
    // The first STNPOS.OUT record lacks its longitude: the complete one after it is never used.
    folder.write("STNPOS.OUT",
        lines({ outRecord("N0CALL", "5130.00N", ""), outRecord("N0CALL", "4807.03N", "01131.000E"),
            outRecord("G4ABC", "", "00012.34W"), outRecord("G4ABC", "4807.03N", "01131.000E") }));
    // The first STNPOS.ALI record for G4ABC ends the search, whatever its texts.
    folder.write("STNPOS.ALI",
        lines(
            { aliRecord("G4ABC", "5130.00N", ""), aliRecord("G4ABC", "3351.20S", "15112.345W") }));
    expectNotFound("N0CALL");
    // STNPOS.OUT gave no complete pair, so the answer is that of STNPOS.ALI: its one text is
    // passed on, and with the other empty the decimal numbers are left alone.
    expectTexts("G4ABC", "5130.00N", "");
}

TEST_P(PositionDatabaseTest, AliRecordWithoutTextsStillEndsTheSearch)
{
    // Going on to the second record would give a full position, so the empty texts prove that the
    // first match ended the search.
    folder.write("STNPOS.ALI",
        lines({ aliRecord("N0CALL", "", ""), aliRecord("N0CALL", "5130.00N", "00012.34W") }));
    expectTexts("N0CALL", "", "");
}

TEST_P(PositionDatabaseTest, EitherFileMayBeMissing)
{
    folder.write("STNPOS.ALI", lines({ aliRecord("N0CALL", "5130.00N", "00012.34W") }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    // The lookup just before found this file, so a cached answer must be dropped when the file
    // goes away.
    std::filesystem::remove(folder.path() / "STNPOS.ALI");
    expectNotFound("N0CALL");
    folder.write("STNPOS.OUT", lines({ outRecord("N0CALL", "5130.00N", "00012.34W") }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
}

TEST_P(PositionDatabaseTest, AMissingFolderHoldsNoRecords)
{
    // Made without the shared file system, so it works on the real disk. The folder does not
    // exist, which gives an empty answer and not an error.
    PositionDatabase missing(folder.path() / "nowhere", GetParam());
    Answer answer;
    missing.searchDatabase(answer.lat, answer.lon, "N0CALL", answer.decimalLat, answer.decimalLon);
    EXPECT_EQ(answer.lat, "");
    EXPECT_EQ(answer.lon, "");
    EXPECT_EQ(answer.decimalLat, kUntouched);
}

TEST_P(PositionDatabaseTest, EmptyAndMalformedFilesHoldNoStation)
{
    folder.write("STNPOS.OUT", "");
    // Blank lines and lone commas give empty pieces, which hold no fields.
    folder.write("STNPOS.ALI", "\r\n\r\n,,\r\n");
    expectNotFound("N0CALL");
    // A record counts only with exactly ten fields, that is nine "|". One more or one fewer and it
    // is passed over, even though the call sign and both texts stand in their usual places.
    folder.write("STNPOS.OUT",
        lines({ outRecord("N0CALL", "5130.00N", "00012.34W") + "|extra", // eleven fields
            "1|N0CALL|x|x|5130.00N|00012.34W|x|x|x", // nine
            "N0CALL", "" }));
    folder.write("STNPOS.ALI",
        lines({ aliRecord("N0CALL", "5130.00N", "00012.34W") + "|x", // ten "|"
            "-N0CALL|x|x|5130.00N|00012.34W|x|x|x|x" })); // eight
    expectNotFound("N0CALL");
}

TEST_P(PositionDatabaseTest, ACommaCutsARecordInTwo)
{
    // A comma in field 0 or field 9 leaves one piece with all ten fields in place.
    folder.write("STNPOS.OUT",
        lines({ "1,2|N0CALL|x|x|5130.00N|00012.34W|x|x|x|x",
            "1|G4ABC|x|x|4807.03N|01131.000E|x|x|x|9,9",
            "1|M0AAA|x|x|3351.20S|15112.345W|x|x,x|x|x", "1|M0BBB,|x|x|3351.20S|15112.345W|x|x|x|x",
            "1|M0CCC|x|x|3351.20S|15112,345W|x|x|x|x" }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectFound("G4ABC", "4807.03N", "01131.000E");
    expectNotFound("M0AAA");
    expectNotFound("M0BBB");
    expectNotFound("M0CCC");
    // A quoted item keeps its comma.
    folder.write("STNPOS.ALI", lines({ "\"-M0AAA|x|x|3351.20S|15112.345W|a,b|x|x|x|x\"" }));
    expectFound("M0AAA", "3351.20S", "15112.345W");
}

TEST_P(PositionDatabaseTest, SpacesAroundCallSigns)
{
    folder.write("STNPOS.OUT",
        lines({ outRecord("  N0CALL ", "5130.00N", "00012.34W"),
            outRecord("\tG4ABC", "4807.03N", "01131.000E") }));
    folder.write("STNPOS.ALI",
        lines({ aliRecord("M0AAA ", "3351.20S", "15112.345W"),
            aliRecord(" M0BBB", "3351.20S", "15112.345W") }));
    expectFound("N0CALL", "5130.00N", "00012.34W"); // field 1 is trimmed
    expectFound("   N0CALL  ", "5130.00N", "00012.34W"); // and so is the name asked for
    expectNotFound("G4ABC"); // tabs are no spaces
    expectNotFound("M0AAA"); // the STNPOS.ALI call sign is not trimmed
    expectNotFound(" M0BBB"); // while the name asked for is
}

TEST_P(PositionDatabaseTest, LetterCaseOfCallSignsMatters)
{
    folder.write("STNPOS.OUT", lines({ outRecord("N0CALL", "5130.00N", "00012.34W") }));
    folder.write("STNPOS.ALI", lines({ aliRecord("G4ABC", "4807.03N", "01131.000E") }));
    // Holds for both files, so a cache must not fold the case of its keys.
    expectNotFound("n0call");
    expectNotFound("g4abc");
}

TEST_P(PositionDatabaseTest, TheFirstCharacterOfAnAliRecordIsIgnored)
{
    // The leading "|" of the first record counts towards its nine but starts no field once the
    // first character is dropped, so N0CALL is the call sign. The second record loses its N and
    // belongs to 0CALLX.
    folder.write("STNPOS.ALI",
        lines({ "|N0CALL|x|x|5130.00N|00012.34W|x|x|x|x",
            "N0CALLX|x|x|4807.03N|01131.000E|x|x|x|x|x" }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectNotFound("N0CALLX");
    expectNotFound("0CALLX|x|x|4807.03N|01131.000E|x|x|x|x|x");
}

TEST_P(PositionDatabaseTest, AnEmptyCallSignMatchesABlankOne)
{
    // The field is trimmed to nothing, so it equals an empty name, and a name of spaces is trimmed
    // to the same.
    folder.write("STNPOS.OUT", lines({ outRecord("   ", "5130.00N", "00012.34W") }));
    expectFound("", "5130.00N", "00012.34W");
    expectFound("    ", "5130.00N", "00012.34W");
    // Emptied so that the search goes on to STNPOS.ALI.
    folder.write("STNPOS.OUT", "");
    // The blank in the first record is not trimmed and so does not match; the second record, with
    // nothing between "-" and "|", does.
    folder.write("STNPOS.ALI",
        lines({ aliRecord(" ", "3351.20S", "15112.345W"), "-|x|x|4807.03N|01131.000E|x|x|x|x|x" }));
    expectFound(" ", "4807.03N", "01131.000E");
}

TEST_P(PositionDatabaseTest, FindsTheFileWhateverTheCaseOfItsName)
{
    folder.write("stnpos.out", lines({ outRecord("N0CALL", "5130.00N", "00012.34W") }));
    folder.write("Stnpos.Ali", lines({ aliRecord("G4ABC", "4807.03N", "01131.000E") }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectFound("G4ABC", "4807.03N", "01131.000E");
}

TEST_P(PositionDatabaseTest, PrefersUpperThenLowerThenOtherSpellings)
{
    // The test needs a file system that tells letter case apart, as these spellings must exist
    // side by side. Each has its own latitude, which shows the one that was read.
    folder.write("Stnpos.out", lines({ outRecord("N0CALL", "1000.00N", "00012.34W") }));
    // Comes before Stnpos.out in byte order because a capital T sorts before a small t.
    folder.write("STNPOS.Out", lines({ outRecord("N0CALL", "2000.00N", "00012.34W") }));
    expectFound("N0CALL", "2000.00N", "00012.34W"); // the first spelling in byte order
    // A better spelling turns up while another is in use, so the choice of file has to be made
    // again and not kept from the last lookup.
    folder.write("stnpos.out", lines({ outRecord("N0CALL", "3000.00N", "00012.34W") }));
    expectFound("N0CALL", "3000.00N", "00012.34W");
    folder.write("STNPOS.OUT", lines({ outRecord("N0CALL", "4000.00N", "00012.34W") }));
    expectFound("N0CALL", "4000.00N", "00012.34W");
}

TEST_P(PositionDatabaseTest, OnlyOrdinaryFilesArePresent)
{
    // A folder with the preferred spelling must be passed over, not taken as the file or as a
    // failure; otherwise stnpos.ali below would not be reached.
    std::filesystem::create_directory(folder.path() / "STNPOS.OUT");
    std::filesystem::create_directory(folder.path() / "STNPOS.ALI");
    expectNotFound("N0CALL");
    folder.write("stnpos.ali", lines({ aliRecord("N0CALL", "5130.00N", "00012.34W") }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    // A link counts as what it points to.
    folder.write("positions.txt", lines({ outRecord("G4ABC", "4807.03N", "01131.000E") }));
    // The target is relative and is resolved from the folder that holds the link.
    std::filesystem::create_symlink("positions.txt", folder.path() / "stnpos.out");
    expectFound("G4ABC", "4807.03N", "01131.000E");
    std::filesystem::create_symlink("nowhere", folder.path() / "Stnpos.Out");
    std::filesystem::remove(folder.path() / "stnpos.out");
    expectNotFound("G4ABC"); // a dangling link is no file
}

TEST_P(PositionDatabaseTest, AFileThatFailsPartWayAnswersOnlyWhatCameBefore)
{
    const std::string first = outRecord("N0CALL", "5130.00N", "00012.34W") + "\r\n";
    const std::string empty = outRecord("M0AAA", "", "00012.34W") + "\r\n";
    folder.write(
        "STNPOS.OUT", first + empty + outRecord("G4ABC", "4807.03N", "01131.000E") + "\r\n");
    folder.write("STNPOS.ALI",
        lines({ aliRecord("G4ABC", "3351.20S", "15112.345W"),
            aliRecord("M0AAA", "3351.20S", "15112.345W") }));
    // The failure falls ten bytes into the third record, G4ABC's, so the two records before it are
    // read whole.
    files->failAfter("STNPOS.OUT", first.size() + empty.size() + 10);
    expectFound("N0CALL", "5130.00N", "00012.34W");
    // M0AAA's first record came before the failure: the search goes on to STNPOS.ALI.
    expectFound("M0AAA", "3351.20S", "15112.345W");
    // G4ABC's record lies beyond: the whole lookup fails, and STNPOS.ALI is not searched.
    expectNotFound("G4ABC");
    // A name in neither file fares the same, since the search for it runs into the failure.
    expectNotFound("N0WHERE");
}

TEST_P(PositionDatabaseTest, AFailingAliAnswersOnlyWhatCameBefore)
{
    const std::string first = aliRecord("N0CALL", "5130.00N", "00012.34W") + "\r\n";
    folder.write("STNPOS.ALI", first + aliRecord("G4ABC", "3351.20S", "15112.345W") + "\r\n");
    // One byte into the second record: the first is complete and can still be answered from.
    files->failAfter("STNPOS.ALI", first.size() + 1);
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectNotFound("G4ABC");
}

TEST_P(PositionDatabaseTest, AFileThatCannotBeOpenedFailsTheLookup)
{
    folder.write("STNPOS.OUT", lines({ outRecord("N0CALL", "5130.00N", "00012.34W") }));
    folder.write("STNPOS.ALI", lines({ aliRecord("G4ABC", "3351.20S", "15112.345W") }));
    // Differs from a file that is missing: a missing STNPOS.OUT lets the search go on to
    // STNPOS.ALI, while one that is there but cannot be opened ends it.
    files->failOpen("STNPOS.OUT");
    expectNotFound("N0CALL");
    expectNotFound("G4ABC"); // STNPOS.ALI is not searched after a failure in STNPOS.OUT
}

TEST_P(PositionDatabaseTest, ANameThatCannotBeExaminedFailsTheLookup)
{
    // A link to itself: examining it fails with a link loop, for root as for anyone.
    std::filesystem::create_symlink("STNPOS.OUT", folder.path() / "STNPOS.OUT");
    folder.write("STNPOS.ALI", lines({ aliRecord("G4ABC", "3351.20S", "15112.345W") }));
    // STNPOS.ALI has a full record for G4ABC, so the empty answer shows that the failure stopped
    // the search before that file.
    expectNotFound("G4ABC");
    std::filesystem::remove(folder.path() / "STNPOS.OUT");
    // With the link gone, STNPOS.OUT is merely missing, and the failure before must not be
    // remembered.
    expectFound("G4ABC", "3351.20S", "15112.345W");
}

TEST_P(PositionDatabaseTest, OneLongRecordDoesNotHideLaterStations)
{
    // "|" at positions beyond 32,767 would have overflowed a 16-bit count.
    const std::string longComment(40000, 'c');
    // The first record has 50,000 "|" instead of nine and must be passed over without ending the
    // search.
    folder.write("STNPOS.ALI",
        lines({ "-" + std::string(50000, '|'), aliRecord("N0CALL", "5130.00N", "00012.34W"),
            "-G4ABC|x|x|4807.03N|01131.000E|" + longComment + "|x|x|x|x" }));
    folder.write("STNPOS.OUT", lines({ outRecord("M0AAA", "3351.20S", longComment) }));
    expectFound("N0CALL", "5130.00N", "00012.34W");
    expectFound("G4ABC", "4807.03N", "01131.000E");
    // The longitude text comes back at its full 40,000 characters, not cut short.
    expectFound("M0AAA", "3351.20S", longComment);
}

// Each test above runs twice, under names ending in Cached and Rescan, so the two ways of looking
// up are held to the same answers.
INSTANTIATE_TEST_SUITE_P(BothWays, PositionDatabaseTest,
    ::testing::Values(PositionDatabase::Lookup::Cached, PositionDatabase::Lookup::Rescan),
    [](const auto& info) {
        return info.param == PositionDatabase::Lookup::Cached ? "Cached" : "Rescan";
    });

} // namespace
