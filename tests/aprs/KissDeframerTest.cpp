/*
 * Pushes KISS byte streams through KissDeframer and checks the frames it delivers and the drops it
 * counts by reason. One table of cases serves two tests: the first pushes the pieces as listed,
 * the second joins them and cuts them again at several sizes, since the result must not depend on
 * how a stream is split. Both go through run, which collects what the callback receives. The
 * remaining tests cover escaping of every byte value, reset in the middle of a frame and the
 * reason texts.
 */
#include "aprs/KissDeframer.h"

#include "tests/aprs/Ax25TestFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace relaywatch;
using relaywatch::testing::kissFrame;

namespace {

// Strings rather than chars, so that FEND + '\0' appends a byte, NUL included, instead of adding
// two numbers.
const std::string FEND = "\xC0";
const std::string FESC = "\xDB";
const std::string TFEND = "\xDC";
const std::string TFESC = "\xDD";

struct Delivered {
    unsigned port;
    std::string bytes;
    // Needed to compare whole vectors of frames, which checks their number and order as well as
    // port and bytes.
    bool operator==(const Delivered&) const = default;
};

// The defaults let a case write {} for no drops, or name just the one reason it expects.
struct Counts {
    std::uint64_t tooLong = 0, badEscape = 0, notData = 0;
};

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<Delivered> frames;
    Counts dropped;
};

// Neither creates nor resets the deframer, so a frame left open by one call carries on into the
// next.
std::vector<Delivered> run(KissDeframer& deframer, const std::vector<std::string>& pieces)
{
    std::vector<Delivered> frames;
    for (const std::string& piece : pieces)
        deframer.push(piece, [&](const KissFrame& frame) {
            // The bytes are copied into a string of our own, because the frames are compared only
            // after push has returned.
            frames.push_back({ frame.port, std::string(frame.bytes) });
        });
    return frames;
}

// Splits text into pieces of `size` bytes.
std::vector<std::string> chop(const std::string& text, std::size_t size)
{
    std::vector<std::string> pieces;
    // The last piece may be shorter, as substr stops at the end of the text. A size of 0 would
    // never advance.
    for (std::size_t at = 0; at < text.size(); at += size)
        pieces.push_back(text.substr(at, size));
    return pieces;
}

// The limit covers the bytes after the type byte: the case with a type byte and kLongest is
// delivered, and one more 'x' makes it too long.
const std::string kLongest(KissDeframer::kMaxFrameBytes, 'x');
const std::string kOverLong(KissDeframer::kMaxFrameBytes + 1, 'x');

// The byte after a FEND is the type, port in the high four bits and command in the low four:
// '\x10' is data on port 1, '\x16' is command 6 on port 1. Expected bytes such as "a\xC0" "b\xDB"
// "c" are split because a hex escape would otherwise take the following b or c as another digit.
const Case kCases[] = {
    { "one frame", { FEND + '\0' + "abc" + FEND }, { { 0, "abc" } }, {} },
    { "escapes stand for FEND and FESC",
        { FEND + '\0' + "a" + FESC + TFEND + "b" + FESC + TFESC + "c" + FEND },
        { { 0,
            "a\xC0"
            "b\xDB"
            "c" } },
        {} },
    { "TFEND and TFESC outside an escape are plain bytes", { FEND + '\0' + TFEND + TFESC + FEND },
        { { 0, "\xDC\xDD" } }, {} },
    { "several frames in one push",
        { FEND + '\0' + "one" + FEND + FEND + '\x10' + "two" + FEND + '\x20' + "three" + FEND },
        { { 0, "one" }, { 1, "two" }, { 2, "three" } }, {} },
    { "a frame across pushes, split inside an escape",
        { FEND, std::string(1, '\x30'), "ab", FESC, TFEND, "cd", FEND },
        { { 3,
            "ab\xC0"
            "cd" } },
        {} },
    { "runs of FEND are no frames", { FEND + FEND + FEND + '\0' + "x" + FEND + FEND + FEND },
        { { 0, "x" } }, {} },
    { "port 15 is kept as sent", { FEND + '\xF0' + "p" + FEND }, { { 15, "p" } }, {} },
    { "a data frame with no bytes after its type", { FEND + '\0' + FEND }, { { 0, "" } }, {} },
    { "bytes before the first FEND form a frame", { std::string(1, '\0') + "lead" + FEND },
        { { 0, "lead" } }, {} },
    { "a frame still open at the end is not delivered", { FEND + '\0' + "open" }, {}, {} },
    { "the longest frame is accepted", { FEND + '\0' + kLongest + FEND }, { { 0, kLongest } }, {} },
    { "over-long frame dropped, the next delivered",
        { FEND + '\0' + kOverLong + FEND + '\0' + "next" + FEND }, { { 0, "next" } },
        { .tooLong = 1 } },
    { "an escaped byte counts once toward the length",
        { FEND + '\0' + std::string(KissDeframer::kMaxFrameBytes - 1, 'x') + FESC + TFEND + FEND },
        { { 0, std::string(KissDeframer::kMaxFrameBytes - 1, 'x') + "\xC0" } }, {} },
    { "bad escape dropped, the next delivered",
        { FEND + '\0' + "a" + FESC + "b" + FEND + '\0' + "ok" + FEND }, { { 0, "ok" } },
        { .badEscape = 1 } },
    { "FESC right before FEND is a bad escape",
        { FEND + '\0' + "a" + FESC + FEND + '\0' + "ok" + FEND }, { { 0, "ok" } },
        { .badEscape = 1 } },
    { "escaped FESC as the type byte is command 11", { FEND + FESC + TFESC + "x" + FEND }, {},
        { .notData = 1 } },
    { "escaped FEND as the type byte is data on port 12", { FEND + FESC + TFEND + "x" + FEND },
        { { 12, "x" } }, {} },
    { "commands other than data are dropped",
        { FEND + '\x01' + "\x32" + FEND + FEND + '\x16' + "x" + FEND + FEND + '\xFF' + FEND + FEND
            + '\0' + "data" + FEND },
        { { 0, "data" } }, { .notData = 3 } },
    { "a frame with two faults counts the first", { FEND + '\0' + kOverLong + FESC + "q" + FEND },
        {}, { .tooLong = 1 } },
};

TEST(KissDeframerTest, Cases)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh deframer for each case, so the counts below belong to that case alone.
        KissDeframer deframer;
        EXPECT_EQ(run(deframer, c.pieces), c.frames);
        EXPECT_EQ(deframer.framesDelivered(), c.frames.size());
        EXPECT_EQ(deframer.dropped(KissDropReason::TooLong), c.dropped.tooLong);
        EXPECT_EQ(deframer.dropped(KissDropReason::BadEscape), c.dropped.badEscape);
        EXPECT_EQ(deframer.dropped(KissDropReason::NotData), c.dropped.notData);
        EXPECT_EQ(
            deframer.droppedTotal(), c.dropped.tooLong + c.dropped.badEscape + c.dropped.notData);
    }
}

// Every case gives the same frames and counts whatever the size of the pieces.
TEST(KissDeframerTest, PieceSizeDoesNotMatter)
{
    for (const Case& c : kCases) {
        std::string all;
        for (const std::string& piece : c.pieces)
            all += piece;
        // Size 1 splits every escape pair between two pushes; 64 puts the short cases into a
        // single push.
        for (std::size_t size : { 1u, 2u, 3u, 7u, 64u }) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(size));
            KissDeframer deframer;
            EXPECT_EQ(run(deframer, chop(all, size)), c.frames);
            EXPECT_EQ(deframer.droppedTotal(),
                c.dropped.tooLong + c.dropped.badEscape + c.dropped.notData);
        }
    }
}

TEST(KissDeframerTest, EscapingRoundTripsEveryByte)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    KissDeframer deframer;
    // Port 5 gives the type byte 0x50. Only 0xC0 and 0xDB are escaped, so the 256 bytes travel as
    // 258 between the type byte and the closing FEND.
    EXPECT_EQ(run(deframer, { kissFrame(every, 5) }), (std::vector<Delivered> { { 5, every } }));
}

TEST(KissDeframerTest, ResetForgetsAPartialFrameButKeepsCounts)
{
    KissDeframer deframer;
    // Leaves one dropped command frame in the counts and "half" in a frame that is still open.
    run(deframer, { FEND + '\x01' + "x" + FEND, FEND + '\0' + "half" });
    deframer.reset();
    // No FEND comes first, so the bytes go straight into whatever frame is open. Had reset kept
    // the old one, "half" would come out in front of the tail.
    EXPECT_EQ(run(deframer, { std::string(1, '\0') + "tail" + FEND }),
        (std::vector<Delivered> { { 0, "tail" } }));
    EXPECT_EQ(deframer.dropped(KissDropReason::NotData), 1u);
}

TEST(KissDeframerTest, ReasonTexts)
{
    EXPECT_EQ(kissDropReasonText(KissDropReason::TooLong), "too long");
    EXPECT_EQ(kissDropReasonText(KissDropReason::BadEscape), "bad escape");
    EXPECT_EQ(kissDropReasonText(KissDropReason::NotData), "not data");
}

} // namespace
