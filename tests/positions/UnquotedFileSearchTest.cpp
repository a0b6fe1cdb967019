/*
 * Checks searchUnquotedFile(), which looks for a station in bytes already in memory, against
 * scanPositionFile(), which reads the same bytes from a stream. Without quotes the two have to
 * agree, for whole and for failing files. With quotes the search may return nullopt instead, but
 * an answer it does give must be the scan's. Fixed cases pin down which record answers and what a
 * cut line end means, and the last test holds findText() and findTextPortable() to the standard
 * find().
 */
#include "UnquotedFileSearch.h"
#include "ByteScan.h"
#include "PositionFileScan.h"
#include "PositionTestFiles.h"
#include "RandomPositionFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

using namespace relaywatch;

namespace {

TEST(UnquotedFileSearch, AnswersAsAScanFromTheStart)
{
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
        const std::string file = randomUnquotedFile(random);
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        // Every third file fails somewhere, often inside a line end.
        const bool fails = round % 3 == 0;
        // May equal the file's size even when failing: all bytes are then there, but whether more
        // would follow stays unknown.
        const std::size_t failAt = fails ? random() % (file.size() + 1) : file.size();
        const std::string_view read = std::string_view(file).substr(0, failAt);
        SCOPED_TRACE(::testing::PrintToString(file) + " failing at " + std::to_string(failAt));
        for (const std::string& name : randomFileNames()) {
            // A new stream for every name, because the scan moves through it; pieces of 1 to 50
            // bytes split records and line ends between reads.
            MemoryFileStream stream(
                file, fails ? std::optional<std::size_t>(failAt) : std::nullopt, 1 + random() % 50);
            // nullopt equals no answer, so in a file without quotes the search may not decline.
            ASSERT_EQ(
                searchUnquotedFile(read, !fails, kind, name), scanPositionFile(stream, kind, name))
                << "name \"" << name << "\"";
        }
    }
}

TEST(UnquotedFileSearch, FindsTheFirstRecordThatNamesTheStation)
{
    // N0CALL stands first in a longer call sign, in a text, in a record of eleven fields and
    // before a CR that ends the line; the record after them names it.
    const std::string out = "1|N0CALL-1|x|x|5130.00N|00012.34W|x|x|x|x\r"
                            "1|XN0CALL|x|x|N0CALL|00012.34W|x|x|x|x\n"
                            "1|N0CALL|x|x|1111.11N|00012.34W|x|x|x|x|x\r\n"
                            "1| N0CALL |x|x|2222.22N|00022.22W|x|x|x|x\r\n"
                            "1|N0CALL|x|x|3333.33N|00033.33W|x|x|x|x\r\n";
    // From the fourth record, whose call sign has spaces around it; the fifth names the station
    // too but comes later.
    const PositionFileAnswer found { PositionFileAnswer::Outcome::Found, "2222.22N", "00022.22W" };
    EXPECT_EQ(searchUnquotedFile(out, true, PositionFileKind::StnposOut, "N0CALL"), found);
    // Failing in the CR LF after the record: whether a LF follows is not known yet.
    const std::size_t crAt = out.find("\r\n1|N0CALL|");
    EXPECT_EQ(searchUnquotedFile(std::string_view(out).substr(0, crAt + 1), false,
                  PositionFileKind::StnposOut, "N0CALL")
                  ->outcome,
        PositionFileAnswer::Outcome::Failed);
    // With the LF read, the record has ended, and a failure after it no longer matters.
    EXPECT_EQ(searchUnquotedFile(std::string_view(out).substr(0, crAt + 2), false,
                  PositionFileKind::StnposOut, "N0CALL"),
        found);
    // At the end of a whole file no line end is needed.
    EXPECT_EQ(searchUnquotedFile(std::string_view(out).substr(0, crAt), true,
                  PositionFileKind::StnposOut, "N0CALL"),
        found);

    // All four have ten fields. The first has a space after its call sign and the second nothing
    // before it, so neither answers. The third does, and its empty latitude is returned as it is
    // rather than passed over for the fourth.
    const std::string ali = "-N0CALL |x|x|1111.11N|00011.11W|x|x|x|x|x\n"
                            "N0CALL|x|x|x|x|x|x|x|x|x\n"
                            "-N0CALL|x|x||00022.22W|x|x|x|x|x\n"
                            "-N0CALL|x|x|3333.33N|00033.33W|x|x|x|x|x\n";
    EXPECT_EQ(searchUnquotedFile(ali, true, PositionFileKind::StnposAli, "N0CALL"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::Found, "", "00022.22W" }));
}

TEST(UnquotedFileSearch, QuotesMatterOnlyBeforeTheAnsweringRecord)
{
    const std::string record = "1|N0CALL|x|x|5130.00N|00012.34W|x|x|x|x\r\n";
    // Whether the comma after q starts a new item depends on the quote before it, which is what
    // the search cannot settle by itself.
    const std::string quoted = "\"q,1|N0CALL|x|x|1111.11N|00011.11W|x|x|x|x\r\n\"\r\n";
    const PositionFileAnswer found { PositionFileAnswer::Outcome::Found, "5130.00N", "00012.34W" };
    const auto out = PositionFileKind::StnposOut;
    EXPECT_EQ(searchUnquotedFile(record + quoted, true, out, "N0CALL"), found);
    EXPECT_EQ(searchUnquotedFile(quoted + record, true, out, "N0CALL"), std::nullopt);
    // The name occurs nowhere in the bytes, so no reading of the quotes could change the answer.
    EXPECT_EQ(searchUnquotedFile(quoted + record, true, out, "N1CALL"),
        (PositionFileAnswer { PositionFileAnswer::Outcome::NotFound, {}, {} }));
}

TEST(UnquotedFileSearch, AnswersInQuotedFilesAsAScanOrNotAtAll)
{
    std::mt19937 random(17);
    // Closed items, one with bytes after its closing quote, a lone quote that opens an item
    // without closing it, and a quote in the middle that is an ordinary byte.
    const std::vector<std::string> quotedItems
        = { "\"a,b\r\nc\"", "\"N0CALL|x|x|x|1111.11N|00011.11W|x|x|x|x\"", "\"", "x\"y",
              "\"-N0CALL,|x|x|1111.11N|00011.11W|x|x|x|x|x\"z" };
    for (int round = 0; round < 4000; ++round) {
        std::string file = randomUnquotedFile(random);
        // A quoted item put at the start of an item somewhere.
        const std::size_t place = random() % (file.size() + 1);
        // Looks back from place for the separator before it: in "ab,cd" with place 4 it finds
        // index 2, and the insertion goes to 3. With no separator found the item starts at 0.
        // Place 0 is handled apart because place - 1 would wrap.
        const std::size_t start = place == 0 ? 0 : file.find_last_of(",\r\n", place - 1);
        file.insert(start == std::string::npos ? 0 : (place == 0 ? 0 : start + 1),
            quotedItems[random() % quotedItems.size()]);
        const PositionFileKind kind
            = round % 2 ? PositionFileKind::StnposOut : PositionFileKind::StnposAli;
        SCOPED_TRACE(::testing::PrintToString(file));
        for (const std::string& name : randomFileNames()) {
            MemoryFileStream stream(file, std::nullopt, 1 + random() % 50);
            const auto searched = searchUnquotedFile(file, true, kind, name);
            // Declining is allowed here; only an answer that was given is compared.
            if (searched) {
                ASSERT_EQ(*searched, scanPositionFile(stream, kind, name))
                    << "name \"" << name << "\"";
            }
        }
    }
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
        // Reaches one past the text's size, where even an empty pattern is not found; at the size
        // itself an empty pattern still matches.
        const std::size_t from = random() % (text.size() + 2);
        const std::size_t expected = std::string_view(text).find(pattern, from);
        ASSERT_EQ(findText(text, pattern, from), expected)
            << text << " / " << pattern << " from " << from;
        ASSERT_EQ(findTextPortable(text, pattern, from), expected)
            << text << " / " << pattern << " from " << from;
    }
}

} // namespace
