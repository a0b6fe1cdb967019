/*
 * Feeds text cut into pieces to a LineSplitter and checks the lines that come out, the bytes it
 * still holds and the overlong lines it counts as dropped. The splitter carries an unfinished line
 * from one feed to the next, and also whether the last byte was a CR, so most tests run one input
 * at several piece sizes. finish() has to follow the last feed, since a final line without a line
 * end comes out only then. The last test holds the callback form against the copying one, with
 * splitInPieces as the reference.
 */
#include "feeds/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

// The last piece may be shorter, as substr stops at the end of the input. pieceSize must not be 0,
// or the loop would never advance.
Lines splitInPieces(const std::string& input, std::size_t pieceSize, std::size_t limit = 64)
{
    LineSplitter splitter(limit);
    Lines lines;
    for (std::size_t at = 0; at < input.size(); at += pieceSize)
        splitter.feed(std::string_view(input).substr(at, pieceSize), lines);
    splitter.finish(lines);
    return lines;
}

struct SplitCase {
    std::string input;
    Lines lines;
};

// Every case must come out the same whole, byte by byte and in pieces of three, so a CR LF
// split across two feeds is covered throughout.
TEST(LineSplitterTest, LineEndsInAnyFeedSizes)
{
    // Only CR followed by LF is a single line end. "\n\r" is therefore two ends and gives two
    // empty lines, while "a\r\n\nb" has just one empty line in the middle.
    const SplitCase cases[] = {
        { "", {} },
        { "one", { "one" } },
        { "one\n", { "one" } },
        { "one\r\n", { "one" } },
        { "one\r", { "one" } },
        { "one\ntwo\r\nthree\rfour", { "one", "two", "three", "four" } },
        { "\n", { "" } },
        { "\r\n\r\n", { "", "" } },
        { "\n\r", { "", "" } },
        { "a\r\rb", { "a", "", "b" } },
        { "a\n\nb\n", { "a", "", "b" } },
        { "a\r\n\nb", { "a", "", "b" } },
        { "\0x\0\n\xff\xfe\r\n"s, { "\0x\0"s, "\xff\xfe" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        // The + 1 keeps the piece size above zero for the empty input; any other input still goes
        // in whole.
        EXPECT_EQ(splitInPieces(c.input, c.input.size() + 1), c.lines);
        EXPECT_EQ(splitInPieces(c.input, 1), c.lines);
        EXPECT_EQ(splitInPieces(c.input, 3), c.lines);
    }
}

TEST(LineSplitterTest, LinesComeOutAsSoonAsTheyEnd)
{
    LineSplitter splitter;
    Lines lines;
    splitter.feed("TEST1>APRS:a\r", lines);
    EXPECT_EQ(lines, Lines { "TEST1>APRS:a" });
    splitter.feed("\nTEST2>AP", lines);
    EXPECT_EQ(lines, Lines { "TEST1>APRS:a" });
    // The 8 bytes are "TEST2>AP". The LF before them completed the CR LF begun in the first feed,
    // so it neither added an empty line nor stayed pending.
    EXPECT_EQ(splitter.pendingBytes(), 8u);
    splitter.feed("RS:b\n", lines);
    EXPECT_EQ(lines, (Lines { "TEST1>APRS:a", "TEST2>APRS:b" }));
    EXPECT_EQ(splitter.pendingBytes(), 0u);
}

TEST(LineSplitterTest, OverlongLinesAreDroppedAndCounted)
{
    const std::size_t limit = 8;
    const std::string atLimit(limit, 'a');
    const std::string overLimit(limit + 1, 'b');
    const std::string input
        = atLimit + "\n" + overLimit + "\r\nok\n" + std::string(100, 'c') + "\rnext\n" + overLimit;
    for (const std::size_t piece : { std::size_t { 1 }, std::size_t { 5 }, input.size() }) {
        SCOPED_TRACE(piece);
        LineSplitter splitter(limit);
        Lines lines;
        for (std::size_t at = 0; at < input.size(); at += piece) {
            splitter.feed(std::string_view(input).substr(at, piece), lines);
            ASSERT_LE(splitter.pendingBytes(), limit);
        }
        splitter.finish(lines);
        EXPECT_EQ(lines, (Lines { atLimit, "ok", "next" }));
        // The three are the 9 b's, the 100 c's and the closing 9 b's, which no line end follows. A
        // line of exactly 8 bytes is still kept.
        EXPECT_EQ(splitter.droppedLines(), 3u);
    }
}

TEST(LineSplitterTest, AMegabyteWithoutLineEndIsNotHeld)
{
    LineSplitter splitter;
    Lines lines;
    const std::string chunk(64 * 1024, '\xff');
    for (int i = 0; i < 16; ++i)
        splitter.feed(chunk, lines);
    EXPECT_LE(splitter.pendingBytes(), LineSplitter::kDefaultMaxLineLength);
    splitter.feed("\nTEST1>APRS:after\n", lines);
    splitter.finish(lines);
    EXPECT_EQ(lines, Lines { "TEST1>APRS:after" });
    // The 16 chunks of 64 KiB form one line, so it counts once, not once for each feed. The LF
    // that ends it must not produce an empty line either.
    EXPECT_EQ(splitter.droppedLines(), 1u);
}

TEST(LineSplitterTest, FinishStartsAFreshStream)
{
    LineSplitter splitter;
    Lines lines;
    splitter.feed("first\r", lines);
    splitter.finish(lines);
    // The CR belonged to the old stream; this LF ends an empty line of the new one.
    splitter.feed("\nsecond", lines);
    splitter.finish(lines);
    EXPECT_EQ(lines, (Lines { "first", "", "second" }));
}

} // namespace

// The view form hands out the same lines as the copying one, and a line that lies whole in one
// feed is handed out in place.
TEST(LineSplitterTest, ViewsGiveTheSameLinesAndPointIntoTheFeed)
{
    const std::string input = "one\ntwo\r\nthree\rfour\r\n\r\n"s + std::string(20, 'x')
        + "\nover-the-limit-" + std::string(60, 'y') + "\nlast";
    for (const std::size_t piece :
        { std::size_t { 1 }, std::size_t { 3 }, std::size_t { 7 }, input.size() }) {
        SCOPED_TRACE(piece);
        LineSplitter splitter(64);
        Lines viewed;
        std::size_t inPlace = 0;
        for (std::size_t at = 0; at < input.size(); at += piece) {
            const auto bytes = std::string_view(input).substr(at, piece);
            splitter.feed(bytes, [&](std::string_view line) {
                viewed.emplace_back(line);
                // Adds 1 when the whole line lies inside the piece just fed, and 0 when it was put
                // together elsewhere from several feeds.
                inPlace += line.data() >= bytes.data()
                    && line.data() + line.size() <= bytes.data() + bytes.size();
            });
        }
        splitter.finish([&](std::string_view line) { viewed.emplace_back(line); });
        EXPECT_EQ(viewed, splitInPieces(input, piece, 64));
        // The dropped line has 15 + 60 = 75 bytes, over the limit of 64.
        EXPECT_EQ(splitter.droppedLines(), 1u);
        if (piece == input.size()) {
            EXPECT_EQ(inPlace, viewed.size() - 1); // all but the unfinished last line
        }
    }
}
