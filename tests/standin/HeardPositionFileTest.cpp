/*
 * Checks the text format that positions heard are kept in, from writing through reading to the
 * lookup that uses it. Books are built with make and record, turned into text, and read back
 * either whole or through a reader fed in pieces; writing the result again and comparing the texts
 * shows that neither content nor order changed. The remaining tests cover damaged records, the
 * marker line that identifies the file, the time texts, and a lookup through PositionDatabase on a
 * real file.
 */
#include "standin/positions/HeardPositionFile.h"

#include "positions/PositionDatabase.h"
#include "standin/UtcTime.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace relaywatch;

namespace {

// A position with plain values in every field the format stores. The sender equals the name, which
// makes it a station record, "S"; tests that need an object, "O", set another sender. The quotes
// in the feed's name make sure that escaping is exercised even by ordinary records.
HeardPosition make(const std::string& name, const std::string& latitude,
    const std::string& longitude, std::int64_t when = 1798061429)
{
    HeardPosition position;
    position.name = name;
    position.heardAt = when;
    position.symbolTable = '/';
    position.symbolCode = '>';
    position.latitudeText = latitude;
    position.longitudeText = longitude;
    position.feed = "capture \"demo.tnc2\"";
    position.path = HeardPacket::Path::Radio;
    position.sender = name;
    return position;
}

TEST(HeardPositionFileTest, RecordsHaveTenFieldsAndCrLf)
{
    HeardPositions positions;
    positions.record(make("TEST1", "5130.00N", "00010.00W"));
    HeardPosition object = make("OBJ 1", "5131.00N", "00011.00E");
    object.sender = "TEST1";
    object.path = HeardPacket::Path::Internet;
    object.ambiguity = 2;
    object.symbolTable = '\\';
    object.symbolCode = 'k';
    positions.record(object);
    // The expected text is spelled out, because reading back would not notice a change made to
    // writer and reader alike. A double quote is byte 0x22, so it is written as "%22".
    EXPECT_EQ(heardPositionFileText(positions),
        std::string(kHeardPositionMarker) + "\r\n"
            + "S|TEST1|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|capture "
              "%22demo.tnc2%22|0|rf|TEST1\r\n"
            + "O|OBJ 1|2026-12-23T21:30:29Z|\\k|5131.00N|00011.00E|capture "
              "%22demo.tnc2%22|2|is|TEST1\r\n");
}

// "|", "," and a double quote would change how the lookup cuts records; none reaches a field.
TEST(HeardPositionFileTest, NoFieldHoldsABarACommaOrAQuote)
{
    HeardPositions positions;
    // The percent sign is in the name because it starts an escape: written as it is, "%E" and the
    // control byte after it would be taken for a broken one, and the record would be skipped on
    // reading.
    HeardPosition odd = make("A|B,C\"D%E\x01", "5130.00N", "00010.00W");
    odd.symbolTable = '|';
    odd.symbolCode = ',';
    odd.feed = "APRS-IS a,b|c";
    odd.sender = "X\"Y";
    positions.record(odd);
    HeardPosition nmea = make("GPS1", "5130.00N", "00010.00W");
    // Zero stands for no symbol character at all and must come back as zero, not as some visible
    // character.
    nmea.symbolTable = 0;
    nmea.symbolCode = 0;
    positions.record(nmea);
    const std::string text = heardPositionFileText(positions);
    const auto firstLineEnd = text.find("\r\n");
    // Skips the marker line and its two line end bytes, so that only the records are searched; the
    // marker line is checked by itself below.
    const std::string records = text.substr(firstLineEnd + 2);
    EXPECT_EQ(records.find(','), std::string::npos);
    EXPECT_EQ(records.find('"'), std::string::npos);
    EXPECT_EQ(text.substr(0, firstLineEnd).find_first_of("|,\""), std::string::npos);
    std::size_t start = 0;
    while (start < records.size()) {
        const auto end = records.find("\r\n", start);
        const std::string line = records.substr(start, end - start);
        // Ten fields have nine bars between them. Unescaped, the first record would have twelve,
        // with one more each from the name, the symbol table and the feed.
        EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 9) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        start = end + 2;
    }

    // Read back, every byte is what it was.
    HeardPositions back;
    ASSERT_TRUE(isHeardPositionFile(text));
    EXPECT_EQ(readHeardPositionFile(text, back), 2u);
    const auto again = back.find(odd.name);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->symbolTable, '|');
    EXPECT_EQ(again->symbolCode, ',');
    EXPECT_EQ(again->feed, odd.feed);
    EXPECT_EQ(again->sender, odd.sender);
    EXPECT_EQ(back.find("GPS1")->symbolTable, 0);
}

TEST(HeardPositionFileTest, WhatIsWrittenReadsBackInHeardOrder)
{
    HeardPositions positions;
    for (int i = 0; i < 50; ++i) {
        // Minutes run from 10 to 59, so each latitude and longitude is a valid one and no two
        // records are alike. The times rise by a second each, which gives the book a definite
        // order.
        HeardPosition p = make("N" + std::to_string(i), "51" + std::to_string(10 + i % 50) + ".00N",
            "000" + std::to_string(10 + i % 50) + ".00W", 1798000000 + i);
        // Covers the whole range the format accepts, 0 to 4; a 5 makes a record damaged.
        p.ambiguity = i % 5;
        p.path = i % 2 ? HeardPacket::Path::Radio : HeardPacket::Path::Internet;
        positions.record(p);
    }
    const std::string text = heardPositionFileText(positions);
    HeardPositions back;
    EXPECT_EQ(readHeardPositionFile(text, back), 50u);
    // Comparing the texts checks every stored field and the order of the records in one go.
    EXPECT_EQ(heardPositionFileText(back), text);
}

TEST(HeardPositionFileTest, ReadingInPiecesOfAnySizeGivesTheSameBook)
{
    HeardPositions positions;
    for (int i = 0; i < 300; ++i) {
        HeardPosition p = make("N" + std::to_string(i), "5130.00N", "00010.00W", 1798000000 + i);
        if (i % 7 == 0)
            p.sender = "SENDER" + std::to_string(i); // an object: name and sender differ
        positions.record(p);
    }
    const std::string text = heardPositionFileText(positions);
    // Every piece size cuts somewhere: between CR and LF, inside a field, in the marker line.
    for (const std::size_t piece : { 1, 2, 3, 7, 64, 1000, 4096 }) {
        HeardPositions back;
        // The reader records into the book it is given, so the book has to outlive it.
        HeardPositionFileReader reader(back);
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.feed(std::string_view(text).substr(at, piece));
        // Must come before the count is trusted: until then the reader may still hold a line whose
        // end has not arrived.
        reader.finish();
        EXPECT_EQ(reader.read(), 300u) << "pieces of " << piece;
        EXPECT_EQ(heardPositionFileText(back), text) << "pieces of " << piece;
    }
    // A last record without its line end is read once the file ends.
    HeardPositions back;
    HeardPositionFileReader reader(back);
    // Leaves off the last CR LF. The reader cannot know that the record is complete, so it counts
    // 299 until finish tells it that nothing follows.
    reader.feed(text.substr(0, text.size() - 2));
    EXPECT_EQ(reader.read(), 299u);
    reader.finish();
    EXPECT_EQ(reader.read(), 300u);
}

TEST(HeardPositionFileTest, AFullBookIsWrittenInPiecesAndARefusedPieceStopsTheWrite)
{
    HeardPositions positions;
    for (int i = 0; i < 5000; ++i)
        positions.record(make("N" + std::to_string(i), "5130.00N", "00010.00W", 1798000000 + i));
    std::string joined;
    std::size_t pieces = 0;
    EXPECT_TRUE(writeHeardPositionFile(positions, [&](std::string_view piece) {
        // A piece may run over the nominal size, but by no more than 1024 bytes, which bounds the
        // memory a write needs however large the book is.
        EXPECT_LE(piece.size(), kHeardPositionPieceBytes + 1024);
        joined.append(piece);
        ++pieces;
        return true;
    }));
    // Makes sure the book is large enough to be split; with a single piece the test would show
    // nothing about joining.
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(joined, heardPositionFileText(positions));

    std::size_t offered = 0;
    // A sink returns false when it cannot take the piece. The writer must then stop at once and
    // report failure, so the sink is called a single time.
    EXPECT_FALSE(writeHeardPositionFile(positions, [&](std::string_view) {
        ++offered;
        return false;
    }));
    EXPECT_EQ(offered, 1u);
}

TEST(HeardPositionFileTest, DamagedRecordsAreSkipped)
{
    const std::string good = "S|GOOD|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|GOOD\r\n";
    // Each line breaks one rule, mostly named in its name field: too many or too few fields, an
    // unknown kind, a time without "T" and "Z", an escape cut short or not in hex, a symbol of one
    // character, an ambiguity above 4, an unknown path, no name, and a blank line.
    const std::string lines[] = {
        "S|ELEVEN|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|X|Y\r\n",
        "S|NINE|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf\r\n",
        "Q|KIND|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|X\r\n",
        "S|TIME|2026-12-23 21:30:29|/>|5130.00N|00010.00W|f|0|rf|X\r\n",
        "S|ESCAPE%2|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|X\r\n",
        "S|HEX%G1|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|X\r\n",
        "S|SYMBOL|2026-12-23T21:30:29Z|/|5130.00N|00010.00W|f|0|rf|X\r\n",
        "S|AMBIG|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|5|rf|X\r\n",
        "S|PATH|2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|air|X\r\n",
        "S||2026-12-23T21:30:29Z|/>|5130.00N|00010.00W|f|0|rf|X\r\n",
        "\r\n",
    };
    std::string text = std::string(kHeardPositionMarker) + "\r\n";
    for (const auto& line : lines)
        text += line;
    // The good record comes last, so finding it shows that reading goes on after damage instead of
    // stopping at the first bad line.
    text += good;
    HeardPositions back;
    EXPECT_EQ(readHeardPositionFile(text, back), 1u);
    EXPECT_TRUE(back.find("GOOD"));
    EXPECT_EQ(back.size(), 1u);
}

TEST(HeardPositionFileTest, OnlyOurMarkerLineMakesAFileOurs)
{
    // The first line must be the marker exactly. It may end with CR LF, with LF alone or with the
    // file, but one character more or less, or a line before it, makes the file somebody else's.
    const std::string marker(kHeardPositionMarker);
    EXPECT_TRUE(isHeardPositionFile(marker));
    EXPECT_TRUE(isHeardPositionFile(marker + "\r\nS|..."));
    EXPECT_TRUE(isHeardPositionFile(marker + "\n"));
    EXPECT_FALSE(isHeardPositionFile(""));
    EXPECT_FALSE(isHeardPositionFile(marker + " and more\r\n"));
    EXPECT_FALSE(isHeardPositionFile(marker.substr(0, marker.size() - 1)));
    EXPECT_FALSE(
        isHeardPositionFile("0|TEST1|/>|2026-12-22 12:00|5130.00N|00010.00W|0|0|demo|x\r\n"));
    EXPECT_FALSE(isHeardPositionFile("\r\n" + marker));
}

TEST(HeardPositionFileTest, UtcTimeTexts)
{
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        { 0, "1970-01-01T00:00:00Z" },
        { 1798061429, "2026-12-23T21:30:29Z" },
        { 951782400, "2000-02-29T00:00:00Z" },
        { 4107542399, "2100-02-28T23:59:59Z" },
        { 4102444800, "2100-01-01T00:00:00Z" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcTimeText(c.seconds), c.text);
        EXPECT_EQ(utcTimeFromText(c.text), c.seconds);
    }
    // Texts of nearly the right form: no "Z", month 13, a space for the "T", hour 24, a letter in
    // the year. A refused text gives -1, which callers can tell from 0, the start of 1970.
    for (const char* bad : { "", "2026-12-23T21:30:29", "2026-13-01T00:00:00Z",
             "2026-12-23 21:30:29Z", "2026-12-23T24:00:00Z", "20x6-12-23T21:30:29Z" })
        EXPECT_EQ(utcTimeFromText(bad), -1) << bad;
}

// The add-on's own lookup finds what is written, marker line and all.
TEST(HeardPositionFileTest, TheLookupFindsWhatIsWritten)
{
    TempFolder folder;
    HeardPositions positions;
    positions.record(make("TEST1", "5130.00N", "00010.00W"));
    positions.record(make("N0CALL-9", "4012.34S", "07400.50E"));
    positions.record(make("OBJ 1", "5131.00N", "00011.00W"));
    positions.record(make("A,B", "5132.00N", "00012.00W"));
    {
        // Binary mode keeps the CR LF line ends as they are, and the block closes the file so that
        // all of it is on disk before the lookup reads it.
        std::ofstream file(folder.path() / "STNPOS.OUT", std::ios::binary);
        file << heardPositionFileText(positions);
    }
    PositionDatabase database(folder.path());
    const struct {
        const char* name;
        const char* lat;
        const char* lon;
        double decimalLat;
        double decimalLon;
    } cases[] = {
        { "TEST1", "5130.00N", "00010.00W", 51.5, -0.1666666 },
        { "N0CALL-9", "4012.34S", "07400.50E", -40.2056666, 74.0083333 },
        { "OBJ 1", "5131.00N", "00011.00W", 51.5166666, -0.1833333 },
        { " TEST1 ", "5130.00N", "00010.00W", 51.5, -0.1666666 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lat;
        std::string lon;
        // No case expects 99, so a lookup that left the values untouched would fail.
        double decimalLat = 99;
        double decimalLon = 99;
        database.searchDatabase(lat, lon, c.name, decimalLat, decimalLon);
        EXPECT_EQ(lat, c.lat);
        EXPECT_EQ(lon, c.lon);
        // The conversion works in single precision.
        EXPECT_NEAR(decimalLat, c.decimalLat, 1e-4);
        EXPECT_NEAR(decimalLon, c.decimalLon, 1e-4);
    }
    // The marker line and a name that held a comma answer nothing; nobody else is found.
    for (const char* name : { "A,B", "Relaywatch", "TEST2" }) {
        // Starts as non-empty text, so finding it empty shows that the lookup cleared it.
        std::string lat = "x";
        std::string lon = "x";
        double decimalLat = 0;
        double decimalLon = 0;
        database.searchDatabase(lat, lon, name, decimalLat, decimalLon);
        EXPECT_TRUE(lat.empty()) << name;
        EXPECT_TRUE(lon.empty()) << name;
    }
}

} // namespace
