/*
 * Feeds text to a small decoder in uneven chunks and checks which lines come out as packets and
 * under which count the rest fall. Chunk borders cut two lines in half, so line assembly across
 * calls to feed is tested too. Counts are read after finish, when the last line has been settled.
 */
#include "CaptureDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

std::vector<std::string> takeCallsigns(CaptureDecoder& decoder)
{
    std::vector<std::string> calls;
    // Taking empties the queue, so a second call returns only what arrived since.
    while (decoder.hasPacket())
        calls.push_back(parseTnc2Line(decoder.takePacket().tnc2).callsign);
    return calls;
}

TEST(CaptureDecoderTest, QueuesPacketsInOrderAndCountsTheRest)
{
    CaptureDecoder decoder(32);
    decoder.feed("# server banner\r\nTEST1>APRS,RLY1*:a\r\n\r\nno colon\r\n"
                 "TEST9:APRS>x\n>APRS:x\nTE\tST>A:x\nTEST2>APRS:");
    decoder.feed(std::string(40, 'x') + "\nTEST3>APRS,qAR,GATE9:b\nTEST4>AP");
    // "TEST2>APRS:" and the 40 bytes after it pass the 32-byte limit: dropped, not parsed.
    EXPECT_EQ(takeCallsigns(decoder), (std::vector<std::string> { "TEST1", "TEST3" }));
    decoder.feed("RS:c");
    EXPECT_FALSE(decoder.hasPacket());
    // The last line never got a line end, so finish is what turns it into a packet.
    decoder.finish();
    ASSERT_TRUE(decoder.hasPacket());
    const HeardPacket last = decoder.takePacket();
    EXPECT_EQ(last.tnc2, "TEST4>APRS:c");

    const CaptureCounts& counts = decoder.counts();
    EXPECT_EQ(counts.packets, 3u);
    EXPECT_EQ(counts.comments, 1u);
    EXPECT_EQ(counts.empty, 1u);
    EXPECT_EQ(counts.noColon, 1u);
    EXPECT_EQ(counts.noSourceMark, 1u);
    EXPECT_EQ(counts.emptySource, 1u);
    EXPECT_EQ(counts.controlInAddress, 1u);
    EXPECT_EQ(counts.tooLong, 1u);
    // One line of each of the seven kinds above.
    EXPECT_EQ(counts.skipped(), 7u);
    EXPECT_EQ(decoder.summary(), "3 packets, 7 lines skipped");
}

} // namespace
