/*
 * Checks the text form of a station at two levels: the row, with a padded call sign, a tab and the
 * relays, and the list file made of such rows. rowText and splitRow are tried as a pair, as are
 * listFileLine and parseListFile, so that what is written reads back the same. The parser is also
 * given hand-edited text, while listFileDamage must tell such text from bytes that are no list.
 * The last test carries parsed relays into a StationTable, where the final comma matters.
 */
#include "stations/RowText.h"
#include "stations/ListFileFormat.h"
#include "stations/StationTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

using namespace relaywatch;

TEST(PadRight, PadsTrimsAndKeepsLongCallsignsWhole)
{
    struct Case {
        std::string input;
        std::string padded;
        std::string trimmed; // what the caller's variable holds afterwards
    };
    // Only spaces are trimmed, so a leading tab stays and counts towards the width: "\tTAB" is
    // four characters and gets eight spaces. The 14-character call sign exceeds the width and is
    // neither cut nor padded.
    const Case cases[] = {
        { "TEST1", "TEST1       ", "TEST1" },
        { "  TEST1  ", "TEST1       ", "TEST1" },
        { "ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL" },
        { "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN" },
        { "", "            ", "" },
        { "   ", "            ", "" },
        { "\tTAB ", "\tTAB        ", "\tTAB" },
    };
    for (const auto& [input, padded, trimmed] : cases) {
        // padRight trims its argument in place, so it gets a copy and both results can be checked.
        std::string text = input;
        EXPECT_EQ(padRight(text, 12), padded) << input;
        EXPECT_EQ(text, trimmed) << input;
    }
}

TEST(RowText, CallsignTabRelays)
{
    EXPECT_EQ(rowText({ "TEST1", kSlotUsed, "RLY1,GATE9:," }), "TEST1       \tRLY1,GATE9:,");
    EXPECT_EQ(rowText({ "ABCDEFGHIJKL", kSlotUsed, "" }), "ABCDEFGHIJKL\t");
    // A call sign over 12 characters pushes the tab to the right, so readers must look for the tab
    // and not for a column.
    EXPECT_EQ(rowText({ "VERYLONGCALL-15", kSlotUsed, "R," }), "VERYLONGCALL-15\tR,");
}

TEST(RowText, SplitsAtTheFirstTab)
{
    const auto parts = splitRow("TEST1       \tRLY1,\tmore");
    EXPECT_EQ(parts.callsign, "TEST1");
    EXPECT_EQ(parts.relays, "RLY1,\tmore");
    EXPECT_EQ(splitRow("  LONE  ").callsign, "LONE");
    EXPECT_EQ(splitRow("  LONE  ").relays, "");
    // Cutting at column 12 would leave "VERYLONGCALL" and lose the "-15".
    EXPECT_EQ(splitRow(rowText({ "VERYLONGCALL-15", kSlotUsed, "" })).callsign, "VERYLONGCALL-15");
}

TEST(ListFileFormat, ReadsWhatItWritesAndToleratesHandEdits)
{
    const std::string written = listFileLine("TEST1       \tRLY1,GATE9:,")
        + listFileLine("ABCDEFGHIJKL\t") + listFileLine("DUP         \tA,")
        + listFileLine("DUP         \tB,");
    // 12 characters of call sign, the tab, 12 of relays and CR LF make 27.
    EXPECT_EQ(written.substr(0, 27), "TEST1       \tRLY1,GATE9:,\r\n");

    // Blank lines are skipped, spaces around the fields are trimmed and the last line needs no
    // line end. Unlike splitRow, the parser drops what follows a second tab, so MORE keeps only
    // "R2,".
    const std::string edited
        = written + "\r\n   \nLF-ONLY\tR1,  \nNOTAB\n MORE\tR2,\textra\t\r\nLAST\tR3,";
    const auto lines = parseListFile(edited, 3001);
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "TEST1", "RLY1,GATE9:," },
        { "ABCDEFGHIJKL", "" },
        { "DUP", "A," },
        { "DUP", "B," },
        { "LF-ONLY", "R1," },
        { "NOTAB", "" },
        { "MORE", "R2," },
        { "LAST", "R3," },
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].callsign, expected[i].first) << i;
        EXPECT_EQ(lines[i].relays, expected[i].second) << i;
    }
}

// Content that cannot be a list is told from every list written or edited by hand.
TEST(ListFileFormat, DamageIsToldFromEveryListWrittenOrEdited)
{
    // A fixed seed gives the same noise on every run. Among 65536 random bytes a control byte is
    // practically certain.
    std::mt19937 random(20261225);
    std::string noise(1 << 16, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += listFileLine("S" + std::to_string(i) + "          \tRLY1,GATE9:,");
    const std::pair<const char*, std::string> damaged[] = {
        { "zero-filled", std::string(4096, '\0') },
        { "rows, then zeros", "TEST1       \tRLY1,\r\n" + std::string(512, '\0') },
        { "random bytes", noise },
        { "a control byte in a call sign", "TE\x01ST1\tRLY1,\r\n" },
        { "an escape in a relay list", "TEST1\tR\x1b[2J,\r\n" },
        { "DEL", "TEST1\tR\x7f,\r\n" },
    };
    for (const auto& [what, bytes] : damaged)
        EXPECT_FALSE(listFileDamage(bytes).empty()) << what;
    // The length is passed explicitly because a plain C string would end before the NUL. Offsets
    // count from zero.
    EXPECT_EQ(listFileDamage(std::string("AB\0", 3)),
        "it holds a NUL byte at offset 2, which no list of stations holds");
    EXPECT_EQ(listFileDamage("A\x1f"),
        "it holds the control byte 0x1f at offset 1, which no list of stations holds");

    // Tab, CR and LF are the control bytes a list may hold. Bytes from 0x80 up pass as well, and
    // so does a list with more lines than can be loaded.
    const std::pair<const char*, std::string> lists[] = {
        { "empty", "" },
        { "written", listFileLine("TEST1       \tRLY1,GATE9:,") + listFileLine("TEST2       \t") },
        { "CR only", "TEST1\tRLY1,\rTEST2\t\r" },
        { "no final commas, no tab, blank lines",
            "TEST1\tRLY1,GATE9:\r\n\r\n  \nNOTAB\n MORE\tR2,\textra\t\r\n" },
        { "8-bit bytes", "T\xe9ST\xff\tR\x9bLY\x80,\r\n" },
        { "more lines than slots", many },
    };
    for (const auto& [what, bytes] : lists)
        EXPECT_EQ(listFileDamage(bytes), "") << what;
}

TEST(ListFileFormat, EmptyFileAndLineLimit)
{
    EXPECT_TRUE(parseListFile("", 3001).empty());
    std::string many;
    for (int i = 0; i < 3005; ++i)
        many += listFileLine("S" + std::to_string(i) + "\t");
    // Starts at a value that is not the answer, so the parser must have set it.
    std::size_t notLoaded = 99;
    const auto lines = parseListFile(many + "\r\n  \r\n", 3001, &notLoaded);
    ASSERT_EQ(lines.size(), 3001u);
    // The first 3001 of the 3005 stations are kept, S0 to S3000, which leaves four.
    EXPECT_EQ(lines.back().callsign, "S3000");
    EXPECT_EQ(notLoaded, 4u); // blank lines are no stations
    EXPECT_EQ(parseListFile(many, 3001).size(), 3001u);

    parseListFile("A\t\r\nB\t\r\n", 3001, &notLoaded);
    // The count is set anew by each call, so the 4 from before does not remain.
    EXPECT_EQ(notLoaded, 0u);
}

TEST(ListFileFormat, EveryKindOfLineEndEndsALine)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // CR CR and LF CR each leave an empty line between the stations, which is skipped like any
    // blank one.
    const Case cases[] = {
        { "CR LF", "A\tR1,\r\nB\tR2,\r\n" },
        { "LF", "A\tR1,\nB\tR2,\n" },
        { "lone CR", "A\tR1,\rB\tR2,\r" },
        { "mixed, no end at the end", "A\tR1,\r\rB\tR2," },
        { "LF CR", "A\tR1,\n\rB\tR2,\n\r" },
    };
    for (const auto& [name, bytes] : cases) {
        const auto lines = parseListFile(bytes, 3001);
        ASSERT_EQ(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0].callsign, "A") << name;
        EXPECT_EQ(lines[0].relays, "R1,") << name;
        EXPECT_EQ(lines[1].callsign, "B") << name;
        EXPECT_EQ(lines[1].relays, "R2,") << name;
    }
}

TEST(ListFileFormat, ARelayListWithoutItsFinalCommaGetsOne)
{
    // An empty list stays empty instead of becoming a lone comma, and "R3, " is trimmed first, so
    // it gets no second comma.
    const auto lines = parseListFile("A\tR1,R2\r\nB\t\r\nC\tR3, \r\n", 3001);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].relays, "R1,R2,");
    EXPECT_EQ(lines[1].relays, "");
    EXPECT_EQ(lines[2].relays, "R3,");

    // So the next relay merged is a name of its own, not glued onto the last one.
    StationTable table;
    table.fillSlot(0, lines[0].callsign, lines[0].relays);
    std::string header = "A>APRS,R3";
    // Merging appends the name and a comma to the text as it stands; without the comma after R2
    // the result would read "R1,R2R3,".
    table.mergePath(header, 0);
    EXPECT_EQ(table.slot(0).relays, "R1,R2,R3,");
}
