/*
 * Checks how the capture decoder turns raw bytes into queued packets and into counts of the lines
 * it skips. Bytes go in through feed() in pieces that need not match lines, and finish() ends the
 * input. Packets can be taken between pieces or at the end, but the counts and summary are read
 * after finish(), which can still complete a last line.
 */
#include "feeds/CaptureDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<std::string> takeCallsigns(CaptureDecoder& decoder)
{
    std::vector<std::string> calls;
    while (decoder.hasPacket())
        calls.push_back(parseTnc2Line(decoder.takePacket().tnc2).callsign);
    return calls;
}

TEST(CaptureDecoderTest, QueuesPacketsInOrderAndCountsTheRest)
{
    CaptureDecoder decoder(CaptureForm::Auto, 32);
    // TEST9 has its > only after the colon, so it counts as lacking a source mark. A line falls
    // under one reason only, so the eight skipped lines add up to 8.
    decoder.feed("# server banner\r\nTEST1>APRS,RLY1*:a\r\n\r\nno colon\r\n"
                 "TEST9:APRS>x\n>APRS:x\nTE\tST>A:x\nTE ST>A:x\nTEST2>APRS:");
    decoder.feed(std::string(40, 'x') + "\nTEST3>APRS,qAR,GATE9:b\nTEST4>AP");
    // "TEST2>APRS:" and the 40 bytes after it pass the 32-byte limit: dropped, not parsed.
    EXPECT_EQ(takeCallsigns(decoder), (std::vector<std::string> { "TEST1", "TEST3" }));
    decoder.feed("RS:c");
    // TEST4 was cut between two feeds and has no line end yet, so it is held back until finish().
    EXPECT_FALSE(decoder.hasPacket());
    decoder.finish();
    ASSERT_TRUE(decoder.hasPacket());
    const HeardPacket last = decoder.takePacket();
    EXPECT_EQ(last.tnc2, "TEST4>APRS:c");

    const CaptureCounts& counts = decoder.counts();
    // Taking a packet does not lower the count: two were taken before finish() and one after.
    EXPECT_EQ(counts.packets, 3u);
    EXPECT_EQ(counts.comments, 1u);
    EXPECT_EQ(counts.empty, 1u);
    EXPECT_EQ(counts.noColon, 1u);
    EXPECT_EQ(counts.noSourceMark, 1u);
    EXPECT_EQ(counts.emptySource, 1u);
    EXPECT_EQ(counts.controlInAddress, 1u);
    EXPECT_EQ(counts.spaceInSource, 1u);
    EXPECT_EQ(counts.tooLong, 1u);
    EXPECT_EQ(counts.skipped(), 8u);
    EXPECT_EQ(decoder.summary(),
        "3 packets, 8 lines skipped: 1 comment, 1 empty line, 1 without a colon, 1 without a "
        "source mark, 1 empty source call, 1 control byte in address, 1 space in source call, "
        "1 too long");
}

TEST(CaptureDecoderTest, SummaryCountsInTheUsersWords)
{
    CaptureDecoder clean;
    clean.feed("TEST1>APRS:x\n");
    clean.finish();
    EXPECT_EQ(clean.summary(), "1 packet, 0 lines skipped");

    CaptureDecoder some;
    some.feed("# one\n# two\nTEST1>APRS:x\nTEST2>APRS:y\nN0CALL >APRS:z\n");
    some.finish();
    // Reasons with a zero count are left out, and the noun follows the number.
    EXPECT_EQ(some.summary(), "2 packets, 3 lines skipped: 2 comments, 1 space in source call");
}

// direwolf's monitor tags and a leading time stamp are not part of the station's call.
TEST(CaptureDecoderTest, MonitorPrefixesAreCutOffBeforeTheLineIsRead)
{
    CaptureDecoder decoder;
    decoder.feed("[0.3] N0CALL>APRS,RLY1*,WIDE2-1:!x\n"
                 "2026-12-23T21:30:00Z [0L] N0CALL-2>APRS,WIDE1-1:y\n"
                 "[ig] TEST1>APRS,TCPIP*,qAC,GATE5:z\n"
                 "2026-12-23 21:30:05\t# a comment after a time stamp\n");
    decoder.finish();
    std::vector<HeardPacket> packets;
    while (decoder.hasPacket())
        packets.push_back(decoder.takePacket());
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].tnc2, "N0CALL>APRS,RLY1*,WIDE2-1:!x");
    EXPECT_EQ(packets[0].path, HeardPacket::Path::Radio);
    EXPECT_EQ(packets[1].tnc2, "N0CALL-2>APRS,WIDE1-1:y");
    EXPECT_EQ(packets[2].tnc2, "TEST1>APRS,TCPIP*,qAC,GATE5:z");
    EXPECT_EQ(packets[2].path, HeardPacket::Path::Internet);
    EXPECT_EQ(decoder.counts().comments, 1u);
    // Lines are counted, not prefixes: the second line has a time stamp and a tag but adds one,
    // and the comment line counts too, so 3 + 1 = 4.
    EXPECT_EQ(decoder.counts().prefixed, 4u);
}

} // namespace
