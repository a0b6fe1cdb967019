/*
 * Feeds hand-built AX.25 UI frames to decodeAx25UiFrame and checks the TNC2 text or the error that
 * comes back. The frames come from uiFrame; where a fault cannot be asked of that helper, a copy
 * of one good frame is cut short or has a byte patched. One table holds frames that must render,
 * another holds frames that must be refused, and a last test sits exactly on the length limit. The
 * tables are initialised from constants defined above them, so that order of definition has to
 * stay.
 */
#include "aprs/Ax25Frame.h"

#include "tests/aprs/Ax25TestFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;
using relaywatch::testing::Ax25Address;
using relaywatch::testing::uiFrame;

namespace {

struct Rendering {
    const char* what;
    std::string frame;
    std::string tnc2;
};

const Ax25Address kDest { "APRS" };
const Ax25Address kSource { "N0CALL", 7 };

// Digipeater i is called "DIGI<i>" with SSID i, and its H bit is set while i <= repeatedUpTo, so
// (8, 8) marks all eight and (9, 0) marks none. Keep count at 15 or below: appendAddress masks the
// SSID to four bits.
std::vector<Ax25Address> digipeaters(int count, int repeatedUpTo)
{
    std::vector<Ax25Address> digis;
    for (int i = 1; i <= count; ++i)
        digis.push_back(
            { "DIGI" + std::to_string(i), static_cast<unsigned>(i), i <= repeatedUpTo });
    return digis;
}

// Strings that contain a NUL need an explicit length, or they would end at it. In the last case
// the 14 characters of "N0CALL-7>APRS:" and 7 information bytes make the 21.
const std::vector<Rendering> kRenderings = {
    { "no digipeaters, SSID 0 not written", uiFrame({ "APDW16" }, { "K1ABC" }, {}, "!pos"),
        "K1ABC>APDW16:!pos" },
    { "SSIDs 1 to 15", uiFrame({ "APRS", 1 }, { "W1AW", 15 }, { { "WIDE2", 10 } }, "x"),
        "W1AW-15>APRS-1,WIDE2-10:x" },
    { "C bits on destination and source are not H bits",
        uiFrame({ "APRS", 0, true }, { "W1AW", 0, true }, { { "RLY1" } }, "x"),
        "W1AW>APRS,RLY1:x" },
    { "star after the last repeated digipeater",
        uiFrame(
            kDest, { "TEST1" }, { { "RLY1", 0, true }, { "RLY3", 0, true }, { "TRACE7", 7 } }, "x"),
        "TEST1>APRS,RLY1,RLY3*,TRACE7-7:x" },
    { "a repeated digipeater after an unrepeated one still sets the star",
        uiFrame(kDest, { "TEST1" }, { { "RLY1" }, { "RLY2", 0, true }, { "WIDE2", 1 } }, "x"),
        "TEST1>APRS,RLY1,RLY2*,WIDE2-1:x" },
    { "eight digipeaters, all repeated", uiFrame(kDest, kSource, digipeaters(8, 8), "x"),
        "N0CALL-7>APRS,DIGI1-1,DIGI2-2,DIGI3-3,DIGI4-4,DIGI5-5,DIGI6-6,DIGI7-7,DIGI8-8*:x" },
    { "six-character calls and digits", uiFrame({ "T2SP0W" }, { "9A1BCD", 2 }, {}, "`x"),
        "9A1BCD-2>T2SP0W:`x" },
    { "poll bit set on a UI frame", uiFrame(kDest, kSource, {}, "x", 0x13), "N0CALL-7>APRS:x" },
    { "empty information field", uiFrame(kDest, kSource, {}, ""), "N0CALL-7>APRS:" },
    { "information bytes kept as they are",
        uiFrame(kDest, kSource, {}, std::string("a\0b\xC0\xFF\r\n", 7)),
        std::string("N0CALL-7>APRS:a\0b\xC0\xFF\r\n", 21) },
};

TEST(Ax25FrameTest, Renders)
{
    // Declared outside the loop so that each case starts with the text of the one before; a
    // decoder that appended instead of replacing would fail.
    std::string tnc2 = "left over";
    for (const Rendering& r : kRenderings) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(decodeAx25UiFrame(r.frame, tnc2), Ax25Error::None);
        EXPECT_EQ(tnc2, r.tnc2);
    }
}

struct Malformed {
    const char* what;
    std::string frame;
    Ax25Error error;
};

// Takes the frame by value, so the shared kPlain stays intact for the other cases. The index is
// not checked and must lie inside the frame.
std::string withByte(std::string frame, std::size_t at, unsigned char value)
{
    frame[at] = static_cast<char>(value);
    return frame;
}

// Clears bit 0 of the SSID byte, the seventh byte of the address counted from 0. For address 2
// that is byte 2 * 7 + 6 = 20, which goes from 0x61 to 0x60 in kPlain.
std::string withoutExtensionBit(std::string frame, std::size_t address)
{
    frame[address * 7 + 6] = static_cast<char>(frame[address * 7 + 6] & ~1);
    return frame;
}

// The offsets in the table below depend on this layout: destination 0 to 6, source 7 to 13, RLY1
// 14 to 20, control 21, PID 22, information from 23. Adding or removing an address here moves
// them.
const std::string kPlain = uiFrame(kDest, kSource, { { "RLY1" } }, "info");

const std::vector<Malformed> kMalformed = {
    { "empty", "", Ax25Error::TooShort },
    { "ends inside the source", kPlain.substr(0, 10), Ax25Error::TooShort },
    { "no control and PID", kPlain.substr(0, 21), Ax25Error::TooShort },
    { "no PID", kPlain.substr(0, 22), Ax25Error::TooShort },
    { "extension bit never set", withoutExtensionBit(kPlain, 2).substr(0, 21),
        Ax25Error::TooShort },
    { "extension bit on the destination", withByte(kPlain, 6, kPlain[6] | 1),
        Ax25Error::BadAddress },
    { "nine digipeaters", uiFrame(kDest, kSource, digipeaters(9, 0), "x"),
        Ax25Error::TooManyDigipeaters },
    { "lower-case letter", withByte(kPlain, 7, 'n' << 1), Ax25Error::BadAddress },
    { "punctuation", withByte(kPlain, 8, '-' << 1), Ax25Error::BadAddress },
    { "space inside a call", withByte(kPlain, 8, ' ' << 1), Ax25Error::BadAddress },
    { "all spaces", uiFrame({ "" }, kSource, {}, "x"), Ax25Error::BadAddress },
    { "low bit set on a character byte", withByte(kPlain, 15, ('R' << 1) | 1),
        Ax25Error::BadAddress },
    { "bad digipeater call", withByte(kPlain, 14, 0x7E), Ax25Error::BadAddress },
    { "I frame", uiFrame(kDest, kSource, {}, "x", 0x00), Ax25Error::NotUiFrame },
    { "RR supervisory frame", uiFrame(kDest, kSource, {}, "x", 0x01), Ax25Error::NotUiFrame },
    { "SABM", uiFrame(kDest, kSource, {}, "x", 0x2F), Ax25Error::NotUiFrame },
    { "PID of NET/ROM", uiFrame(kDest, kSource, {}, "x", 0x03, 0xCF), Ax25Error::NotAprsProtocol },
    { "over 1,024 bytes", uiFrame(kDest, kSource, {}, std::string(1024 - 16 + 1, 'x')),
        Ax25Error::TooLong },
};

TEST(Ax25FrameTest, RejectsMalformedFrames)
{
    for (const Malformed& m : kMalformed) {
        SCOPED_TRACE(m.what);
        // Set anew for each case: with a shared string, the first refusal that cleared it would
        // hide a later one that did not.
        std::string tnc2 = "left over";
        EXPECT_EQ(decodeAx25UiFrame(m.frame, tnc2), m.error);
        EXPECT_EQ(tnc2, "");
        EXPECT_FALSE(ax25ErrorText(m.error).empty());
    }
}

TEST(Ax25FrameTest, AcceptsExactly1024Bytes)
{
    // Two addresses of 7 bytes, control and PID take 16 bytes, which leaves 1008 for information.
    // The table's "over 1,024 bytes" case has one more.
    const std::string frame = uiFrame(kDest, kSource, {}, std::string(1024 - 16, 'x'));
    ASSERT_EQ(frame.size(), 1024u);
    std::string tnc2;
    EXPECT_EQ(decodeAx25UiFrame(frame, tnc2), Ax25Error::None);
    EXPECT_EQ(tnc2.size(), std::string("N0CALL-7>APRS:").size() + 1024 - 16);
}

} // namespace
