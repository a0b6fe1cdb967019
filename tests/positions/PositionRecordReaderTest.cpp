#include "positions/internal/PositionRecordReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

using Items = std::vector<std::string>;

// All items of bytes, one next() at a time, fed in pieces of the given size.
Items readPieces(const std::string& bytes, std::size_t piece, bool complete = true)
{
    PositionRecordReader reader;
    Items items;
    std::size_t available = std::min(piece, bytes.size());
    std::size_t used = 0;
    for (;;) {
        const bool atEnd = complete && available == bytes.size();
        const std::string_view data = std::string_view(bytes).substr(used, available - used);
        const PositionRecordReader::Result result = reader.next(data, atEnd);
        if (result.step == PositionRecordReader::Step::End)
            return items;
        if (result.step == PositionRecordReader::Step::NeedMore) {
            if (available == bytes.size())
                return items; // a failed file: the rest is never read
            available = std::min(available + piece, bytes.size());
            continue;
        }
        items.emplace_back(result.record);
        used += result.used;
    }
}

struct ReadCase {
    std::string bytes;
    Items items;
};

const ReadCase kCases[] = {
    { "", {} },
    { "a|b\r\nc|d\r\n", { "a|b", "c|d" } },
    { "a|b\r\nc|d", { "a|b", "c|d" } }, // the last line needs no line end
    { "a,b,c\r\n", { "a", "b", "c" } },
    { "a,,b\r\n", { "a", "", "b" } },
    { "\r\n\r\na\r\n", { "", "", "a" } },
    { "a,\r\nb", { "a", "", "b" } },
    { "a,", { "a", "" } }, // a comma at the end opens one more item
    { "a\r\n", { "a" } }, // a line end at the end does not
    { "a\nb\rc\r\rd", { "a", "b", "c", "", "d" } }, // LF and lone CR end lines too
    { "\"a,b\"\r\nc", { "a,b", "c" } },
    { "\"a\r\nb\",c", { "a\r\nb", "c" } }, // line ends inside quotes belong to the item
    { "\"a\"xyz,b", { "a", "b" } }, // after the closing quote: dropped
    { "\"a\"xyz\r\nb", { "a", "b" } },
    { "\"\",x", { "", "x" } },
    { "\"open, never closed\r\n", { "open, never closed\r\n" } },
    { " \"a,b\" ", { " \"a", "b\" " } }, // a quote not first is an ordinary byte
    { "  a b\t ,c", { "  a b\t ", "c" } }, // spaces and tabs kept
    { "a\"b,c", { "a\"b", "c" } },
    { std::string("a\0b,c", 5), { std::string("a\0b", 3), "c" } },
};

TEST(PositionRecordReader, ReadsItemsByItsRules)
{
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(readPieces(c.bytes, c.bytes.size() + 1), c.items);
    }
}

TEST(PositionRecordReader, PiecesDoNotChangeTheItems)
{
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            EXPECT_EQ(readPieces(c.bytes, piece), c.items) << "pieces of " << piece;
        }
    }
}

TEST(PositionRecordReader, AFailedFileKeepsOnlyItemsReadBeforeTheFailure)
{
    const struct {
        std::string prefix; // what could be read before the failure
        Items items;
    } cases[] = {
        { "a|b\r\nc|d", { "a|b" } }, // c|d never saw its end
        { "a|b\r\nc|d\r", { "a|b" } }, // a LF might have followed the CR
        { "a|b\r\nc|d\r\n", { "a|b", "c|d" } },
        { "a,", { "a" } }, // the item after the comma is not read
        { "\"a,b", {} }, // the quote was not closed yet
        { "\"a,b\"x", {} }, // nor was the item after the quote ended
        { "\"a,b\",", { "a,b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.prefix));
        EXPECT_EQ(readPieces(c.prefix, c.prefix.size() + 1, false), c.items);
    }
}

} // namespace
