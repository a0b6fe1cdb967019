/*
 * Checks how a TNC2 line is cut at its first ":" and at the first ">" before it, and which reason
 * is given when it holds no packet. Tables of fixed lines pin the results of parseTnc2Line, and
 * seeded random bytes check that its answers fit the line they came from. splitTnc2Line, which
 * gives positions and an internet flag instead of text, is compared with a slower reference built
 * from plain searches. That reference takes its flag from cameThroughInternet, so the fixed lines
 * at the end are what pin the flag's meaning.
 */
#include "aprs/Tnc2Line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

using namespace relaywatch;

using namespace std::string_literals;

namespace {

// The expected header runs from the start of the line through the first ":", that colon included.
struct PacketCase {
    std::string line;
    std::string callsign;
    std::string header;
};

TEST(Tnc2LineTest, PacketsGiveSourceCallAndHeaderBytesExactly)
{
    // In "A>>B,C>D:x" the first ">" is at 1 and the colon at 8, so the callsign is "A" and the
    // header is the first 9 bytes, later ">" marks included. The s suffix on the 8-bit case keeps
    // the bytes after its "\0", which a plain literal would lose when converted to std::string.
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
    // Several lines fit more than one reason, and the expected kind shows which wins: "\r" is a
    // control byte but counts as NoColon, and ":TEST1>APRS" has a ">" but only after the colon, so
    // it is NoSourceMark.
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
        // PrintToString escapes NUL and other control bytes, so a failing line can be read in the
        // output.
        SCOPED_TRACE(testing::PrintToString(c.line));
        const Tnc2Line parsed = parseTnc2Line(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << tnc2LineKindName(parsed.kind);
        // Both fields stay empty for every skipped line, even where a source call could have been
        // cut out, as in "TEST1>AP\0RS:x".
        EXPECT_TRUE(parsed.callsign.empty());
        EXPECT_TRUE(parsed.header.empty());
    }
}

TEST(Tnc2LineTest, HugeLinesAreHandled)
{
    const std::string noColon(1 << 20, 'A');
    EXPECT_EQ(parseTnc2Line(noColon).kind, Tnc2LineKind::NoColon);

    // 0xFF is no control byte, but it is negative where char is signed, so a signed comparison
    // with 0x20 would wrongly give ControlInAddress. The NULs after the colon are payload and must
    // not matter.
    const std::string longCall(1 << 20, '\xff');
    const Tnc2Line parsed = parseTnc2Line(longCall + ">APRS:" + std::string(1 << 20, '\0'));
    ASSERT_EQ(parsed.kind, Tnc2LineKind::Packet);
    EXPECT_EQ(parsed.callsign, longCall);
    EXPECT_EQ(parsed.header, longCall + ">APRS:");
}

// Random bytes rich in the three marks: whatever comes out must describe the line.
TEST(Tnc2LineTest, RandomBytesGiveConsistentAnswers)
{
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 random(20240229);
    const char alphabet[] = { '>', ':', '#', ',', '*', '\0', '\r', '\xff', 'A', '1' };
    for (int round = 0; round < 20000; ++round) {
        std::string line(random() % 24, ' ');
        // One byte in three takes any value; the others come from the ten listed, which makes
        // marks frequent enough in lines of 0 to 23 bytes for packets to occur.
        for (auto& byte : line)
            byte = random() % 3 == 0 ? static_cast<char>(random()) : alphabet[random() % 10];
        const Tnc2Line parsed = parseTnc2Line(line);
        if (parsed.kind != Tnc2LineKind::Packet)
            continue;
        SCOPED_TRACE(testing::PrintToString(line));
        ASSERT_FALSE(parsed.callsign.empty());
        ASSERT_EQ(line.compare(0, parsed.header.size(), parsed.header), 0);
        // The first ":" being the header's last byte, together with the prefix check above, proves
        // that the header ends at the line's first colon.
        ASSERT_EQ(parsed.header.find(':'), parsed.header.size() - 1);
        // With the next check, this shows that the callsign ends at the first ">" and not at a
        // later one.
        ASSERT_EQ(parsed.header.substr(0, parsed.callsign.size() + 1), parsed.callsign + '>');
        ASSERT_EQ(parsed.callsign.find('>'), std::string::npos);
        ASSERT_EQ(parsed.callsign.find(' '), std::string::npos);
        // front() is valid here: the checks above leave a line with at least a callsign in it.
        ASSERT_NE(line.front(), '#');
    }
}

// The one-pass split against the plain searches it replaces, on lines made of path elements
// that are, or nearly are, the internet's marks.
TEST(Tnc2LineTest, OnePassSplitAgreesWithPlainSearches)
{
    // The order of the branches is the precedence of the reasons: a tab and a space both in the
    // source give ControlInAddress. Without a colon, substr(0, npos) takes the whole line, which
    // does no harm because NoColon is chosen before the mark is looked at.
    const auto plain = [](std::string_view line) {
        Tnc2Split want;
        const auto colon = line.find(':');
        const auto mark = line.substr(0, colon).find('>');
        const auto address = line.substr(0, colon);
        if (line.empty())
            want.kind = Tnc2LineKind::Empty;
        else if (line.front() == '#')
            want.kind = Tnc2LineKind::Comment;
        else if (colon == std::string_view::npos)
            want.kind = Tnc2LineKind::NoColon;
        else if (mark == std::string_view::npos)
            want.kind = Tnc2LineKind::NoSourceMark;
        else if (mark == 0)
            want.kind = Tnc2LineKind::EmptySource;
        else if (std::any_of(address.begin(), address.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            want.kind = Tnc2LineKind::ControlInAddress;
        else if (line.substr(0, mark).find(' ') != std::string_view::npos)
            want.kind = Tnc2LineKind::SpaceInSource;
        else {
            // The positions and the flag are set for packets only, so the comparison below stops
            // at the kind for other lines.
            want.kind = Tnc2LineKind::Packet;
            want.mark = mark;
            want.colon = colon;
            want.internet = cameThroughInternet(address);
        }
        return want;
    };
    // Whole marks stand beside near misses in case, length or position, and the loose separators,
    // control bytes and empty piece break up the address in odd places.
    const char* const pieces[] = { "qAR", "qAC", "qA", "q", "QAR", "qBR", "TCPIP", "TCPIP*",
        "TCPXX", "TCPXX*", "TCPIPX", "TCPI", "*TCPIP", "RLY1*", "", ",", ">", ":", " ", "\t",
        "\x7f", "N0CALL", "#", "TCPIP*qAS", "RLY1*qAR", "RLYqAR", "*q" };
    std::mt19937 random(20261224);
    for (int round = 0; round < 50000; ++round) {
        std::string line;
        const int count = static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            line += pieces[random() % std::size(pieces)];
            // Two times in three no comma follows, so pieces run together: "RLY1*" and then "qAR"
            // make the glued form "RLY1*qAR".
            line += random() % 3 == 0 ? "," : "";
        }
        SCOPED_TRACE(testing::PrintToString(line));
        const Tnc2Split got = splitTnc2Line(line);
        const Tnc2Split want = plain(line);
        ASSERT_EQ(got.kind, want.kind);
        if (want.kind != Tnc2LineKind::Packet)
            continue;
        ASSERT_EQ(got.mark, want.mark);
        ASSERT_EQ(got.colon, want.colon);
        ASSERT_EQ(got.internet, want.internet);
    }
    // The destination counts as an element; the last element ends at the colon.
    EXPECT_TRUE(splitTnc2Line("A>TCPIP:x").internet);
    EXPECT_TRUE(splitTnc2Line("A>APRS,RLY1*,qAO:x").internet);
    // The colon is at 12, so both marks lie in the payload and do not count.
    EXPECT_FALSE(splitTnc2Line("A>APRS,RLY1*:qAR,TCPIP").internet);
    // The source call is not a path element, even when it reads like a mark.
    EXPECT_FALSE(splitTnc2Line("qAR>APRS,RLY1*:x").internet);
    // A q construct glued to the element before it, as APRS-IS lines hold it.
    EXPECT_TRUE(splitTnc2Line("KA1QAV>APRS,TCPIP*qAS,T2USA:=4903.50N/07201.75W-").internet);
    EXPECT_TRUE(splitTnc2Line("A>APRS,RLY1*qAR,GATE9:x").internet);
    EXPECT_TRUE(splitTnc2Line("A>APRS,TCPXX*qAX,GATE9:x").internet);
    // Called directly, the function takes the address without its colon, as the reference above
    // passes it.
    EXPECT_TRUE(cameThroughInternet("A>APRS,TCPIP*qAS,T2USA"));
    // Not a q construct: no "*" before it, or not at the element's start.
    EXPECT_FALSE(splitTnc2Line("A>APRS,RLYqAR,GATE9:x").internet);
    // "XTCPIP" only ends in the mark; an element has to match from its start.
    EXPECT_FALSE(splitTnc2Line("A>APRS,RLY1*,XTCPIP:x").internet);
}

} // namespace
