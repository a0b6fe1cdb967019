/*
 * Checks a search that may decline to answer against a full scan of the same bytes, and a text
 * finder against std::string_view::find. Two helpers build a new in-memory stream for each call,
 * so every lookup starts at the first byte and none depends on an earlier one. Random files, some
 * failing part-way, test that an answer which is given equals the scan's. Fixed files then pin
 * quoted names and the cases where the search returns no answer.
 */
#include "positions/internal/PositionFileSearch.h"
#include "positions/internal/ByteScan.h"
#include "positions/internal/PositionFileScan.h"
#include "tests/positions/PositionTestFiles.h"
#include "tests/positions/RandomPositionFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace relaywatch;

namespace {

// An empty optional means the search gave up, which differs from an answer whose outcome is
// NotFound.
std::optional<PositionFileAnswer> search(const std::string& file, PositionFileKind kind,
    const std::string& name, std::optional<std::size_t> failAt = std::nullopt,
    std::size_t piece = 1 << 20)
{
    MemoryFileStream stream(file, failAt, piece);
    return searchPositionFile(stream, kind, name);
}

PositionFileAnswer scan(const std::string& file, PositionFileKind kind, const std::string& name,
    std::optional<std::size_t> failAt = std::nullopt)
{
    MemoryFileStream stream(file, failAt);
    return scanPositionFile(stream, kind, name);
}

// Every answer is the scan's, and files without quotes are always answered; with quoted items
// about, the search must still answer a real share of its lookups.
TEST(PositionFileSearch, AnswersAsAScanFromTheStart)
{
    std::mt19937 random(11);
    int asked = 0;
    int answered = 0;
    for (int round = 0; round < 6000; ++round) {
        const bool quoted = round % 2 == 0;
        const std::string file = quoted ? randomPositionFile(random) : randomUnquotedFile(random);
        // Kind changes every two rounds and quoting every round, so four rounds in a row pair both
        // kinds with both sorts of file.
        const PositionFileKind kind
            = round % 4 < 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        const bool fails = round % 3 == 0;
        // The extra one lets the failure fall right at the end of the file and keeps the modulus
        // above zero for an empty file.
        const std::optional<std::size_t> failAt
            = fails ? std::optional<std::size_t>(random() % (file.size() + 1)) : std::nullopt;
        SCOPED_TRACE(::testing::PrintToString(file) + " failing at "
            + (failAt ? std::to_string(*failAt) : std::string("none")));
        for (const std::string& name : randomFileNames()) {
            // Pieces of 1 to 50 bytes cut records, names and line ends across reads, while the
            // scan keeps its default piece, so the answer must not depend on the cuts.
            const auto searched = search(file, kind, name, failAt, 1 + random() % 50);
            if (!quoted) {
                ASSERT_TRUE(searched) << "name " << ::testing::PrintToString(name);
            } else {
                ++asked;
                answered += searched.has_value();
            }
            if (searched) {
                ASSERT_EQ(*searched, scan(file, kind, name, failAt))
                    << "name " << ::testing::PrintToString(name);
            }
        }
    }
    EXPECT_GE(answered, asked / 2) << answered << " of " << asked;
}

TEST(PositionFileSearch, FindsQuotedCallsignsHoldingItemEnds)
{
    const auto out = PositionFileKind::StnposOut;
    // The last line is cut at its comma: the part before it has ten fields and answers for N0,
    // although two quoted names before it begin with N0.
    const std::string file = "1|G4ABC|x|x|1111.11N|00011.11W|x|x|x|x\r\n"
                             "\"1|N0,CALL|x|x|5130.00N|00012.34W|x|x|x|x\"\r\n"
                             "\"1|N0\r\nCALL|x|x|4807.03N|00012.34W|x|x|x|x\"tail\r\n"
                             "1|N0|x|x|2222.22N|00022.22W|x|x|x|x,CALL\r\n";
    EXPECT_EQ(search(file, out, "N0,CALL"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::Found, "5130.00N", "00012.34W" }));
    EXPECT_EQ(search(file, out, "N0\r\nCALL"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::Found, "4807.03N", "00012.34W" }));
    EXPECT_EQ(search(file, out, "N0"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::Found, "2222.22N", "00022.22W" }));
    // The same names cut apart by the commas of unquoted records are no records.
    const std::string unquoted = "1|N0,CALL|x|x|5130.00N|00012.34W|x|x|x|x\r\n";
    // The comma leaves "1|N0" with two fields and the rest with nine, so neither item has the ten
    // a record needs.
    EXPECT_EQ(search(unquoted, out, "N0,CALL"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::NotFound, {}, {} }));
}

TEST(PositionFileSearch, GivesUpWhereTheIndexReadsFaster)
{
    const auto out = PositionFileKind::StnposOut;
    const std::string record = "1|N0CALL|x|x|5130.00N|00012.34W|x|x|x|x\r\n";
    // A file that starts with a quoted item is likely all quoted.
    EXPECT_EQ(search("\"" + record + "\"\r\n", out, "N0CALL"), std::nullopt);
    // An item longer than it holds.
    const std::string huge = std::string(3 << 20, 'z') + "\r\n";
    EXPECT_EQ(search(huge + record, out, "N0CALL", std::nullopt, 1 << 16), std::nullopt);
    // Many quoted items.
    std::string quoted = record;
    for (int i = 0; i < 2000; ++i)
        quoted += "\"x\"\r\n";
    // G4ABC is in no record, so the first record cannot end the search before it meets the quoted
    // items.
    EXPECT_EQ(search(quoted + record, out, "G4ABC"), std::nullopt);
    // One quoted item is tolerated: the result is a definite NotFound, not an empty optional.
    EXPECT_EQ(search(record + "\"x\"\r\n" + record, out, "G4ABC"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::NotFound, {}, {} }));
}

TEST(FindText, AgreesWithAPlainSearch)
{
    std::mt19937 random(13);
    for (int round = 0; round < 20000; ++round) {
        // Few different bytes, so that matches and near matches are common.
        std::string text(random() % 300, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 3);
        std::string pattern(random() % 6, 'a');
        for (char& c : pattern)
            c = static_cast<char>('a' + random() % 3);
        // Starts run to one past the end of the text. With three bytes, an empty pattern is found
        // at 3 but gives npos from 4.
        const std::size_t from = random() % (text.size() + 2);
        const std::size_t expected = std::string_view(text).find(pattern, from);
        ASSERT_EQ(findText(text, pattern, from), expected)
            << text << " / " << pattern << " from " << from;
        ASSERT_EQ(findTextPortable(text, pattern, from), expected)
            << text << " / " << pattern << " from " << from;
    }
}

} // namespace
