#include "feeds/AprsIsReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<std::string> feedAll(AprsIsReceiver& receiver, const std::string& bytes,
    std::size_t piece = std::string::npos, std::size_t* lines = nullptr)
{
    std::vector<std::string> packets;
    std::size_t completed = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        completed += receiver.feed(std::string_view(bytes).substr(at, piece),
            [&](std::string&& line) { packets.push_back(std::move(line)); });
        if (piece == std::string::npos)
            break;
    }
    if (lines)
        *lines = completed;
    return packets;
}

} // namespace

TEST(AprsIsReceiverTest, PacketsComeOutServerLinesAndBadLinesDoNot)
{
    const std::string stream = "# aprsc 2.1.10\r\n"
                               "# logresp N0CALL unverified, server T2TEST\r\n"
                               "TEST1>APRS,qAR,GATE9:!5130.00N/00007.00W-\r\n"
                               "\r\n"
                               "# 2026-12-23 21:00:00 T2TEST keepalive\r\n"
                               "no colon here\r\n"
                               "TEST2>APRS,TCPIP*,qAC,T2TEST:>\xe9t\xe9\r\n"
                               ">APRS:no source\r\n"
                               "TEST3:no source mark\r\n";
    for (const std::size_t piece : { std::string::npos, std::size_t(1), std::size_t(7) }) {
        AprsIsReceiver receiver;
        std::size_t lines = 0;
        const auto packets = feedAll(receiver, stream, piece, &lines);
        EXPECT_EQ(packets,
            (std::vector<std::string> { "TEST1>APRS,qAR,GATE9:!5130.00N/00007.00W-",
                "TEST2>APRS,TCPIP*,qAC,T2TEST:>\xe9t\xe9" }))
            << piece;
        EXPECT_EQ(lines, 9u);
        EXPECT_EQ(receiver.packets(), 2u);
        ASSERT_TRUE(receiver.loginAnswer().has_value());
        EXPECT_FALSE(receiver.loginAnswer()->verified);
        EXPECT_EQ(receiver.drops().text("line"),
            "3 lines dropped (1 no colon, 1 empty source, 1 no source mark)");
    }
}

TEST(AprsIsReceiverTest, LinesOverFiveHundredTwelveBytesAreDroppedAndCounted)
{
    const std::string head = "TEST1>APRS,qAR,GATE9:";
    const std::string exact = head + std::string(512 - head.size(), 'x');
    const std::string over = head + std::string(513 - head.size(), 'y');
    AprsIsReceiver receiver;
    std::size_t lines = 0;
    const auto packets
        = feedAll(receiver, exact + "\r\n" + over + "\r\n" + "TEST2>APRS:ok\r\n", 100, &lines);
    EXPECT_EQ(packets, (std::vector<std::string> { exact, "TEST2>APRS:ok" }));
    EXPECT_EQ(receiver.drops().count("too long"), 1u);
    EXPECT_EQ(receiver.drops().text("line"), "1 line dropped (1 too long)");
    EXPECT_EQ(lines, 3u);
}

TEST(AprsIsReceiverTest, ANewSessionForgetsTheCutLineAndTheAnswer)
{
    AprsIsReceiver receiver;
    feedAll(receiver, "# logresp N0CALL verified, server A\r\nTEST1>APRS:cut in ha");
    ASSERT_TRUE(receiver.loginAnswer().has_value());
    receiver.newSession();
    EXPECT_FALSE(receiver.loginAnswer().has_value());
    const auto packets = feedAll(receiver, "lf\r\nTEST2>APRS:whole\r\n");
    EXPECT_EQ(packets, (std::vector<std::string> { "TEST2>APRS:whole" }));
    EXPECT_EQ(receiver.drops().text("line"), "2 lines dropped (1 cut off, 1 no colon)");
}

// A line the server's close cut off was lost: it is counted, once.
TEST(AprsIsReceiverTest, TheEndOfASessionCountsTheLineItCut)
{
    AprsIsReceiver receiver;
    feedAll(receiver, "TEST1>APRS:whole\r\nTEST2>APRS:cut in ha");
    receiver.endSession();
    receiver.newSession();
    EXPECT_EQ(receiver.drops().count("cut off"), 1u);
    // Nothing pending: a session ending on a line end cuts nothing.
    feedAll(receiver, "TEST3>APRS:whole\r\n");
    receiver.endSession();
    EXPECT_EQ(receiver.drops().text("line"), "1 line dropped (1 cut off)");
}
