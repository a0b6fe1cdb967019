#include "stations/RowText.h"
#include "stations/ListFileFormat.h"
#include "stations/StationTable.h"

#include <gtest/gtest.h>

using namespace relaywatch;

TEST(PadRight, PadsTrimsAndKeepsLongCallsignsWhole)
{
    struct Case {
        std::string input;
        std::string padded;
        std::string trimmed; // what the caller's variable holds afterwards
    };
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
        std::string text = input;
        EXPECT_EQ(padRight(text, 12), padded) << input;
        EXPECT_EQ(text, trimmed) << input;
    }
}

TEST(RowText, CallsignTabRelays)
{
    EXPECT_EQ(rowText({ "TEST1", kSlotUsed, "RLY1,GATE9:," }), "TEST1       \tRLY1,GATE9:,");
    EXPECT_EQ(rowText({ "ABCDEFGHIJKL", kSlotUsed, "" }), "ABCDEFGHIJKL\t");
    EXPECT_EQ(rowText({ "VERYLONGCALL-15", kSlotUsed, "R," }), "VERYLONGCALL-15\tR,");
}

TEST(RowText, SplitsAtTheFirstTab)
{
    const auto parts = splitRow("TEST1       \tRLY1,\tmore");
    EXPECT_EQ(parts.callsign, "TEST1");
    EXPECT_EQ(parts.relays, "RLY1,\tmore");
    EXPECT_EQ(splitRow("  LONE  ").callsign, "LONE");
    EXPECT_EQ(splitRow("  LONE  ").relays, "");
    EXPECT_EQ(splitRow(rowText({ "VERYLONGCALL-15", kSlotUsed, "" })).callsign, "VERYLONGCALL-15");
}

TEST(ListFileFormat, ReadsWhatItWritesAndToleratesHandEdits)
{
    const std::string written = listFileLine("TEST1       \tRLY1,GATE9:,")
        + listFileLine("ABCDEFGHIJKL\t") + listFileLine("DUP         \tA,")
        + listFileLine("DUP         \tB,");
    EXPECT_EQ(written.substr(0, 27), "TEST1       \tRLY1,GATE9:,\r\n");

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

TEST(ListFileFormat, EmptyFileAndLineLimit)
{
    EXPECT_TRUE(parseListFile("", 3001).empty());
    std::string many;
    for (int i = 0; i < 3005; ++i)
        many += listFileLine("S" + std::to_string(i) + "\t");
    std::size_t notLoaded = 99;
    const auto lines = parseListFile(many + "\r\n  \r\n", 3001, &notLoaded);
    ASSERT_EQ(lines.size(), 3001u);
    EXPECT_EQ(lines.back().callsign, "S3000");
    EXPECT_EQ(notLoaded, 4u); // blank lines are no stations
    EXPECT_EQ(parseListFile(many, 3001).size(), 3001u);

    parseListFile("A\t\r\nB\t\r\n", 3001, &notLoaded);
    EXPECT_EQ(notLoaded, 0u);
}

TEST(ListFileFormat, EveryKindOfLineEndEndsALine)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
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
    const auto lines = parseListFile("A\tR1,R2\r\nB\t\r\nC\tR3, \r\n", 3001);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].relays, "R1,R2,");
    EXPECT_EQ(lines[1].relays, "");
    EXPECT_EQ(lines[2].relays, "R3,");

    // So the next relay merged is a name of its own, not glued onto the last one.
    StationTable table;
    table.fillSlot(0, lines[0].callsign, lines[0].relays);
    std::string header = "A>APRS,R3";
    table.mergePath(header, 0);
    EXPECT_EQ(table.slot(0).relays, "R1,R2,R3,");
}
