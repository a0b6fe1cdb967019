#include "tests/aprs/Ax25TestFrames.h"

#include "feeds/KissReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace relaywatch;
using namespace relaywatch::testing;

namespace {

using Heard = std::vector<std::pair<std::string, int>>;

Heard feedInPieces(KissReceiver& receiver, const std::string& stream, std::size_t piece)
{
    Heard heard;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        receiver.feed(std::string_view(stream).substr(at, piece),
            [&](std::string&& tnc2, int port) { heard.emplace_back(std::move(tnc2), port); });
    return heard;
}

const std::string kGood1 = kissFrame(uiFrame({ "APRS" }, { "TEST1" },
    { { "RLY1", 0, true }, { "RLY3", 0, true }, { "TRACE7", 7 } }, "!5130.00N/00007.00W-one"));
// An information field with both bytes that KISS must escape.
const std::string kGood2 = kissFrame(uiFrame({ "APRS" }, { "TEST2", 9 }, {}, ">\xc0 and \xdb"), 1);
const std::string kGood3
    = kissFrame(uiFrame({ "APRS" }, { "TEST3" }, { { "WIDE1", 1 } }, ">three"), 15);

} // namespace

// Every malformed form between good frames: each is dropped and counted, the frames after it
// still come, in every piece size (one frame across reads, several in one read).
TEST(KissReceiverTest, GoodFramesComeMalformedOnesAreCounted)
{
    std::vector<Ax25Address> nineDigis(9, Ax25Address { "RLY1" });
    const std::string stream = kGood1
        + kissFrame(uiFrame({ "APRS" }, { "BAD1" }, {}, "x", 0x3F)) // not UI
        + kissFrame(uiFrame({ "APRS" }, { "BAD2" }, {}, "x", 0x03, 0xCF)) // PID not F0
        + kissFrame(uiFrame({ "APRS" }, { "BAD3" }, nineDigis, "x")) // 9 digipeaters
        + kissFrame(std::string(1100, 'x')) // over 1,024 bytes
        + kissFrame(uiFrame({ "APRS" }, { "bad4" }, {}, "x")) // lower case is no call
        + std::string("\xc0\x00\xdb\x41\xc0", 5) // FESC before a byte that is no escape
        + kissFrame(uiFrame({ "APRS" }, { "TEST9" }, {}, "x"), 0, 6) // a command, not data
        + kissFrame("\x82\xa0") // ends inside the address
        + kGood2 + "\xc0\xc0\xc0" + kGood3;
    for (const std::size_t piece :
        { stream.size(), std::size_t(1), std::size_t(5), std::size_t(64) }) {
        KissReceiver receiver;
        const Heard heard = feedInPieces(receiver, stream, piece);
        EXPECT_EQ(heard,
            (Heard { { "TEST1>APRS,RLY1,RLY3*,TRACE7-7:!5130.00N/00007.00W-one", 1 },
                { "TEST2-9>APRS:>\xc0 and \xdb", 2 }, { "TEST3>APRS,WIDE1-1:>three", 16 } }))
            << "pieces of " << piece;
        EXPECT_EQ(receiver.packets(), 3u);
        EXPECT_EQ(receiver.drops().total(), 8u) << receiver.drops().text("frame");
        for (const char* reason : { "not a UI frame", "not APRS protocol", "bad address",
                 "too many digipeaters", "too long", "bad escape", "not data", "too short" })
            EXPECT_EQ(receiver.drops().count(reason), 1u)
                << reason << " in " << receiver.drops().text("frame");
    }
}

TEST(KissReceiverTest, ANewSessionDropsTheCutFrameOnly)
{
    KissReceiver receiver;
    EXPECT_TRUE(feedInPieces(receiver, kGood1.substr(0, 20), 100).empty());
    receiver.newSession();
    const Heard heard = feedInPieces(receiver, kGood3, 100);
    EXPECT_EQ(heard, (Heard { { "TEST3>APRS,WIDE1-1:>three", 16 } }));
    EXPECT_EQ(receiver.drops().total(), 0u);
}
