/*
 * Checks how parseTnc2Line sorts one text line into a kind and, for a packet, cuts out the source
 * call and the header. Fixed tables pin exact results for packets and for skipped lines, then very
 * long and random lines test the same rules at scale. Each test reads the returned kind first,
 * since callsign and header are filled only for a packet.
 */
#include "Tnc2Line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace relaywatch;

using namespace std::string_literals;

namespace {

struct PacketCase {
    // A std::string, not a char pointer, so that a literal with the s suffix can carry null bytes
    // into the parser.
    std::string line;
    std::string callsign;
    // Includes the closing colon, while callsign stops before its ">": "TEST5>:" gives "TEST5" and
    // "TEST5>:".
    std::string header;
};

TEST(Tnc2LineTest, PacketsGiveSourceCallAndHeaderBytesExactly)
{
    const PacketCase cases[] = {
        { "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:!5130.00N/00010.00W-", "TEST1",
            "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:" },
        { "N0CALL-9>APRS,TCPIP*,qAC,GATE5:>status", "N0CALL-9", "N0CALL-9>APRS,TCPIP*,qAC,GATE5:" },
        // Only the first ":" ends the header; a ">" or ":" in the payload changes nothing.
        { "TEST2>APRS::TEST3    :hello>there", "TEST2", "TEST2>APRS:" },
        { "GATE9>APRS,TCPIP*:}TEST7>APRS,TCPIP,GATE9*:inner", "GATE9", "GATE9>APRS,TCPIP*:" },
        { "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2:x", "TEST1",
            "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2:" },
        { "TEST4>APRS:", "TEST4", "TEST4>APRS:" },
        { "TEST5>:", "TEST5", "TEST5>:" },
        // Spaces after the source call and 8-bit bytes are kept; control bytes after the
        // header are fine.
        { "TEST6>AP RS, RLY: payload", "TEST6", "TEST6>AP RS, RLY:" },
        { "T\xe9ST>AP\xffRS,RLY:\xfe\0\t"s, "T\xe9ST", "T\xe9ST>AP\xffRS,RLY:" },
        { "A>>B,C>D:x", "A", "A>>B,C>D:" },
        // A "#" further in is no comment.
        { "TEST1>APRS,#RLY:x", "TEST1", "TEST1>APRS,#RLY:" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Tnc2Line parsed = parseTnc2Line(c.line);
        EXPECT_EQ(parsed.kind, Tnc2LineKind::Packet);
        EXPECT_EQ(parsed.callsign, c.callsign);
        EXPECT_EQ(parsed.header, c.header);
    }
}

struct SkipCase {
    std::string line;
    Tnc2LineKind kind;
};

TEST(Tnc2LineTest, NonPacketsAreSkippedWithTheirReason)
{
    // Several lines fit more than one kind and so fix which one wins: a lone space is NoColon, not
    // SpaceInSource, and "TEST9:APRS>RLY1" is NoSourceMark because its ">" comes after the first
    // colon.
    const SkipCase cases[] = {
        { "", Tnc2LineKind::Empty },
        { "#", Tnc2LineKind::Comment },
        { "# aprsc 2.1.10 TEST-SRV", Tnc2LineKind::Comment },
        { "# logresp N0CALL unverified, server TEST-SRV", Tnc2LineKind::Comment },
        { "#TEST1>APRS,RLY1:looks like a packet", Tnc2LineKind::Comment },
        { "TEST1>APRS,RLY1*,WIDE2-1", Tnc2LineKind::NoColon },
        { " ", Tnc2LineKind::NoColon },
        { "\r", Tnc2LineKind::NoColon },
        { "\0\0\0"s, Tnc2LineKind::NoColon },
        { "TEST9:APRS>RLY1", Tnc2LineKind::NoSourceMark },
        { ":TEST1>APRS", Tnc2LineKind::NoSourceMark },
        { ":", Tnc2LineKind::NoSourceMark },
        { ">APRS,RLY1:x", Tnc2LineKind::EmptySource },
        { ">:", Tnc2LineKind::EmptySource },
        { "TE\tST1>APRS,RLY1:x", Tnc2LineKind::ControlInAddress },
        { "TEST1>APRS,R\tLY1*,qAR,GATE9:x", Tnc2LineKind::ControlInAddress },
        { "TEST1>AP\0RS:x"s, Tnc2LineKind::ControlInAddress },
        { "TEST1\x7F>APRS:x", Tnc2LineKind::ControlInAddress },
        { "N0CALL >APRS,RLY1*:x", Tnc2LineKind::SpaceInSource },
        { " N0CALL>APRS:x", Tnc2LineKind::SpaceInSource },
        { "N0 CALL>APRS:x", Tnc2LineKind::SpaceInSource },
    };
    for (const auto& c : cases) {
        // PrintToString escapes control and null bytes, which would be unreadable in a failure
        // message.
        SCOPED_TRACE(testing::PrintToString(c.line));
        const Tnc2Line parsed = parseTnc2Line(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << tnc2LineKindName(parsed.kind);
        EXPECT_TRUE(parsed.callsign.empty());
        EXPECT_TRUE(parsed.header.empty());
    }
}

TEST(Tnc2LineTest, HugeLinesAreHandled)
{
    const std::string noColon(1 << 20, 'A');
    EXPECT_EQ(parseTnc2Line(noColon).kind, Tnc2LineKind::NoColon);

    // Where char is signed, 0xff is negative, so a plain "less than space" test would take it for
    // a control byte.
    const std::string longCall(1 << 20, '\xff');
    const Tnc2Line parsed = parseTnc2Line(longCall + ">APRS:" + std::string(1 << 20, '\0'));
    ASSERT_EQ(parsed.kind, Tnc2LineKind::Packet);
    EXPECT_EQ(parsed.callsign, longCall);
    EXPECT_EQ(parsed.header, longCall + ">APRS:");
}

// Random bytes rich in the three marks: whatever comes out must describe the line.
TEST(Tnc2LineTest, RandomBytesGiveConsistentAnswers)
{
    // The fixed seed yields the same lines on every run, so a failure can be repeated.
    std::mt19937 random(20240229);
    // A braced list adds no terminating null, so the "% 10" below must match its ten entries.
    const char alphabet[] = { '>', ':', '#', ',', '*', '\0', '\r', '\xff', 'A', '1' };
    for (int round = 0; round < 20000; ++round) {
        std::string line(random() % 24, ' ');
        for (auto& byte : line)
            byte = random() % 3 == 0 ? static_cast<char>(random()) : alphabet[random() % 10];
        const Tnc2Line parsed = parseTnc2Line(line);
        if (parsed.kind != Tnc2LineKind::Packet)
            continue;
        SCOPED_TRACE(testing::PrintToString(line));
        ASSERT_FALSE(parsed.callsign.empty());
        // A header longer than the line also fails here, as compare clips the range to the line's
        // end.
        ASSERT_EQ(line.compare(0, parsed.header.size(), parsed.header), 0);
        // For an empty header both sides would be npos and match; the next check catches that
        // case.
        ASSERT_EQ(parsed.header.find(':'), parsed.header.size() - 1);
        ASSERT_EQ(parsed.header.substr(0, parsed.callsign.size() + 1), parsed.callsign + '>');
        ASSERT_EQ(parsed.callsign.find('>'), std::string::npos);
        ASSERT_EQ(parsed.callsign.find(' '), std::string::npos);
        // front() needs a non-empty line, which the checks above have established.
        ASSERT_NE(line.front(), '#');
    }
}

} // namespace
