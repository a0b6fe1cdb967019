#include "RowText.h"
#include "ListFileFormat.h"

#include <gtest/gtest.h>

using namespace relaywatch;

TEST(PadRight, PadsTrimsAndKeepsLongCallsignsWhole)
{
    const std::pair<std::string, std::string> cases[] = {
        { "TEST1", "TEST1       " },
        { "  TEST1  ", "TEST1       " },
        { "ABCDEFGHIJKL", "ABCDEFGHIJKL" },
        { "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN" },
        { "", "            " },
        { "\tTAB", "\tTAB        " },
    };
    for (const auto& [input, padded] : cases) {
        std::string text = input;
        EXPECT_EQ(padRight(text, 12), padded) << input;
        EXPECT_FALSE(!text.empty() && (text.front() == ' ' || text.back() == ' ')) << input;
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
    const auto lines = parseListFile(many, 3001);
    ASSERT_EQ(lines.size(), 3001u);
    EXPECT_EQ(lines.back().callsign, "S3000");
}
