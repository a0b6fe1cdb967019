#include "PositionRecordReader.h"
#include "ItemScan.h"

#include <gtest/gtest.h>

#include <random>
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

// All items of bytes with readAll, fed in pieces of the given size.
Items readAllPieces(const std::string& bytes, std::size_t piece, bool complete = true)
{
    PositionRecordReader reader;
    Items items;
    std::size_t used = 0;
    std::size_t available = 0;
    do {
        available = std::min(available + piece, bytes.size());
        const bool atEnd = complete && available == bytes.size();
        used += reader.readAll(std::string_view(bytes).substr(used, available - used), atEnd,
            [&](std::string_view record, const ItemBars& bars) {
                EXPECT_EQ(bars, summarizeBars(record));
                items.emplace_back(record);
            });
    } while (available < bytes.size());
    return items;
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
        EXPECT_EQ(readAllPieces(c.bytes, c.bytes.size() + 1), c.items);
    }
}

TEST(PositionRecordReader, PiecesDoNotChangeTheItems)
{
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            EXPECT_EQ(readPieces(c.bytes, piece), c.items) << "pieces of " << piece;
            EXPECT_EQ(readAllPieces(c.bytes, piece), c.items) << "pieces of " << piece;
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
        EXPECT_EQ(readAllPieces(c.prefix, c.prefix.size() + 1, false), c.items);
    }
}

// Random texts made mostly of the bytes that matter, with long stretches now and then.
std::string randomText(std::mt19937& random, std::size_t size)
{
    static const char kBytes[] = { '|', '|', '|', ',', '\r', '\n', '"', ' ', 'a', 'b', 'N', '1' };
    std::string text;
    while (text.size() < size) {
        if (random() % 50 == 0)
            text.append(random() % 300, static_cast<char>('c' + random() % 3));
        else
            text += kBytes[random() % sizeof kBytes];
    }
    return text;
}

TEST(PositionRecordReader, BulkReadingAgreesWithItemByItem)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::string text = randomText(random, random() % 3000);
        const std::size_t piece = 1 + random() % 700;
        const bool complete = random() % 4 != 0;
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(
            readAllPieces(text, piece, complete), readPieces(text, text.size() + 1, complete));
    }
}

TEST(ItemScan, FastScansAgreeWithTheBytewiseScan)
{
    std::mt19937 random(11);
    std::vector<ItemSpan> fast(64), portable(64), bytewise(64);
    for (int round = 0; round < 2000; ++round) {
        // Sizes around the scan's window of 32 KiB, and items longer than it, now and then.
        const std::size_t size = round % 50 == 0 ? 32768 + random() % 40000 : random() % 600;
        std::string text = randomText(random, size);
        if (round % 7 == 0)
            text.insert(random() % (text.size() + 1), std::string(33000, 'x'));
        const std::size_t maxSpans = 1 + random() % 64;
        std::size_t stopFast = 0, stopPortable = 0, stopBytewise = 0;
        const std::size_t n = scanItemsBytewise(text, bytewise.data(), maxSpans, stopBytewise);
        ASSERT_EQ(scanItems(text, fast.data(), maxSpans, stopFast), n);
        ASSERT_EQ(scanItemsPortable(text, portable.data(), maxSpans, stopPortable), n);
        EXPECT_EQ(stopFast, stopBytewise);
        EXPECT_EQ(stopPortable, stopBytewise);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(fast[i], bytewise[i]) << "span " << i;
            ASSERT_EQ(portable[i], bytewise[i]) << "span " << i;
        }
    }
}

} // namespace
