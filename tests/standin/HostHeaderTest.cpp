#include "standin/HostHeader.h"
#include "feeds/CaptureDecoder.h"

#include <gtest/gtest.h>

#include <string>

using namespace relaywatch;

namespace {

struct HeaderCase {
    const char* line;
    CaptureForm form;
    const char* header;
};

// What the add-on is handed for a capture line: an IGate ends in ":" only when the packet came
// through the internet.
TEST(HostHeaderTest, CaptureLinesGetTheFormOfTheirPath)
{
    const HeaderCase cases[] = {
        // Heard on the air: no q construct, no TCPIP or TCPXX.
        { "TEST1>APRS,RLY1,RLY3*,TRACE7-7:!x", CaptureForm::Auto,
            "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=1" },
        { "RF1>APRS,DIGI1*:hello", CaptureForm::Auto, "RF1>APRS,DIGI1* Port=1" },
        { "N0CALL>APRS:x", CaptureForm::Auto, "N0CALL>APRS Port=1" },
        { "N0CALL>APRS,WIDE1-1,WIDE2-1:x", CaptureForm::Auto,
            "N0CALL>APRS,WIDE1-1,WIDE2-1 Port=1" },
        // Only whole elements count: a call that merely holds the letters is a digipeater.
        { "N0CALL>APRS,TCPIPX,XqAR,MYTCPXX:x", CaptureForm::Auto,
            "N0CALL>APRS,TCPIPX,XqAR,MYTCPXX Port=1" },
        // Third-party traffic heard on the air is the gate's own RF packet: the internet path
        // inside it changes nothing.
        { "GATE9>APRS,DIGI1*:}TEST7>APRS,TCPIP,GATE9*:!x", CaptureForm::Auto,
            "GATE9>APRS,DIGI1* Port=1" },
        // A q construct in the payload is no path.
        { "N0CALL>APRS,RLY1*::qAR,GATE9:x", CaptureForm::Auto, "N0CALL>APRS,RLY1* Port=1" },
        // Through the internet.
        { "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:!x", CaptureForm::Auto,
            "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:" },
        { "TEST3>APRS,TCPIP*,qAC,GATE5:>x", CaptureForm::Auto, "TEST3>APRS,TCPIP*,qAC,GATE5:" },
        { "TEST3>APRS,TCPIP*:>x", CaptureForm::Auto, "TEST3>APRS,TCPIP*:" },
        { "TEST3>APRS,TCPXX*:>x", CaptureForm::Auto, "TEST3>APRS,TCPXX*:" },
        { "TEST3>APRS,TCPIP:>x", CaptureForm::Auto, "TEST3>APRS,TCPIP:" },
        { "TEST3>APRS,qAo,GATE5:>x", CaptureForm::Auto, "TEST3>APRS,qAo,GATE5:" },
        // A q construct glued to the element before it, as some APRS-IS servers send it.
        { "KA1QAV>APRS,TCPIP*qAS,T2USA:=x", CaptureForm::Auto, "KA1QAV>APRS,TCPIP*qAS,T2USA:" },
        { "TEST3>APRS,RLY1*qAR,GATE5:>x", CaptureForm::Auto, "TEST3>APRS,RLY1*qAR,GATE5:" },
        // A forced form holds for every line.
        { "RF1>APRS,DIGI1*:hello", CaptureForm::Internet, "RF1>APRS,DIGI1*:" },
        { "TEST1>APRS,RLY1*,qAR,GATE9:!x", CaptureForm::Radio,
            "TEST1>APRS,RLY1*,qAR,GATE9 Port=1" },
        // 8-bit bytes pass unchanged.
        { "T\xe9ST>AP\xffRS,RLY:\xfe", CaptureForm::Auto, "T\xe9ST>AP\xffRS,RLY Port=1" },
    };
    std::string reused; // holds the case before, longer or shorter
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureDecoder decoder(c.form);
        decoder.feed(std::string(c.line) + "\n");
        ASSERT_TRUE(decoder.hasPacket());
        const HeardPacket packet = decoder.takePacket();
        const Tnc2Split split = splitTnc2Line(packet.tnc2);
        ASSERT_EQ(split.kind, Tnc2LineKind::Packet);
        EXPECT_EQ(hostHeader(packet.tnc2, split, packet.path, packet.port), c.header);
        hostHeader(reused, packet.tnc2, split, packet.path, packet.port);
        EXPECT_EQ(reused, c.header);
        // Made of the packet's own text, as the host delivers it.
        std::string own = packet.tnc2;
        makeHostHeader(own, split, packet.path, packet.port);
        EXPECT_EQ(own, c.header);
    }
}

TEST(HostHeaderTest, RadioFormCountsThePortFromOne)
{
    const std::string line = "TEST1>APRS,RLY1,RLY3*,TRACE7-7:!x";
    const Tnc2Split split = splitTnc2Line(line);
    EXPECT_EQ(hostHeader(line, split, HeardPacket::Path::Radio, 2),
        "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2");
    EXPECT_EQ(hostHeader(line, split, HeardPacket::Path::Radio, 16),
        "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=16");
    EXPECT_EQ(
        hostHeader(line, split, HeardPacket::Path::Internet, 2), "TEST1>APRS,RLY1,RLY3*,TRACE7-7:");
    std::string own = line;
    makeHostHeader(own, split, HeardPacket::Path::Radio, 16);
    EXPECT_EQ(own, "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=16");
}

} // namespace
