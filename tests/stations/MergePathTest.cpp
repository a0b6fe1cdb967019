#include "stations/StationTable.h"

#include "tests/stations/RecordingReports.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace relaywatch;

namespace {

struct MergeCase {
    const char* header;
    const char* cleaned;
    const char* relaysBefore;
    const char* relaysAfter;
};

std::int16_t stationWithRelays(StationTable& table, const std::string& relays)
{
    table.fillSlot(0, "TEST1", relays);
    return 0;
}

} // namespace

TEST(MergePath, SuccessiveBeaconsBuildTheRelayListInOrderOfFirstSighting)
{
    const MergeCase steps[] = {
        { "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:", "TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:", "",
            "RLY1,GATE9:," },
        { "TEST1>APRS,RLY2*,RLY1*,WIDE2*,qAR,GATE9:", "TEST1>APRS,RLY2,RLY1,WIDE2,qAR,GATE9:",
            "RLY1,GATE9:,", "RLY1,GATE9:,RLY2," },
        { "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2", "TEST1>APRS,RLY1,RLY3,TRACE7-7",
            "RLY1,GATE9:,RLY2,", "RLY1,GATE9:,RLY2,RLY3," },
    };
    StationTable table;
    const auto index = stationWithRelays(table, "");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.header);
        EXPECT_EQ(table.slot(index).relays, step.relaysBefore);
        std::string header = step.header;
        table.mergePath(header, index);
        EXPECT_EQ(header, step.cleaned);
        EXPECT_EQ(table.slot(index).relays, step.relaysAfter);
    }
}

TEST(MergePath, SingleCases)
{
    const MergeCase cases[] = {
        // TCPIP and q-constructs are no relays.
        { "TEST3>APRS,TCPIP*,qAC,GATE5:", "TEST3>APRS,TCPIP,qAC,GATE5:", "", "GATE5:," },
        // No comma: nothing after the source and destination.
        { "TEST4>APRS", "TEST4>APRS", "", "" },
        // Whole names are compared: a name that ends or begins a listed name is still new.
        { "TEST2>APRS,RLY2*", "TEST2>APRS,RLY2", "XRLY2,", "XRLY2,RLY2," },
        { "N0CALL>APRS,KN1ABC,N1ABC,qAR,XGATE9:,GATE9:",
            "N0CALL>APRS,KN1ABC,N1ABC,qAR,XGATE9:,GATE9:", "", "KN1ABC,N1ABC,XGATE9:,GATE9:," },
        { "TEST2>APRS,RLY2", "TEST2>APRS,RLY2", "RLY22,", "RLY22,RLY2," },
        // Empty elements name no relay.
        { "TEST5>APRS,,RLY1", "TEST5>APRS,,RLY1", "", "RLY1," },
        { "TEST5>APRS,RLY1,,RLY2", "TEST5>APRS,RLY1,,RLY2", "", "RLY1,RLY2," },
        { "TEST5>APRS,RLY1,", "TEST5>APRS,RLY1,", "", "RLY1," },
        // A list without its final comma (loading adds it) still names its last relay.
        { "TEST5>APRS,RLY2,RLY1", "TEST5>APRS,RLY2,RLY1", "RLY1,RLY2", "RLY1,RLY2" },
        // Case matters for names and for the exclusion words.
        { "TEST6>APRS,RLY1,rly1,wide2-1,Qbert,WIDE1-1",
            "TEST6>APRS,RLY1,rly1,wide2-1,Qbert,WIDE1-1", "", "RLY1,rly1,wide2-1,Qbert," },
        // The same relay twice in one header is appended once; GATE9 and GATE9: are two names.
        { "TEST7>APRS,GATE9,GATE9*,GATE9:", "TEST7>APRS,GATE9,GATE9,GATE9:", "", "GATE9,GATE9:," },
        // Exclusion words match inside longer names.
        { "TEST8>APRS,HARDCORE,WIDENER,NORELAY,RETRACED,XTCPIPX,OK",
            "TEST8>APRS,HARDCORE,WIDENER,NORELAY,RETRACED,XTCPIPX,OK", "", "OK," },
        // "Port=" takes the character before it with it.
        { "TEST9>APRS,RLY1 Port=1", "TEST9>APRS,RLY1", "", "RLY1," },
        { "TEST9>APRS,RLY1,RLY2Port=1", "TEST9>APRS,RLY1,RLY", "", "RLY1,RLY," },
        { "XPort=1,RLY1", "", "", "" },
        { "Port=1,RLY1", "", "", "" },
        { "", "", "RLY1,", "RLY1," },
        { "***", "", "", "" },
        // Only the first "Port=" counts, and stars go before the cut is found.
        { "T>A,R*1,Port=2,Port=3", "T>A,R1", "", "R1," },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        StationTable table;
        const auto index = stationWithRelays(table, c.relaysBefore);
        std::string header = c.header;
        table.mergePath(header, index);
        EXPECT_EQ(header, c.cleaned);
        EXPECT_EQ(table.slot(index).relays, c.relaysAfter);
    }
}

TEST(IsExcludedHop, AliasesAndQConstructs)
{
    const std::pair<const char*, bool> cases[] = {
        { "TRACE7-7", true },
        { "WIDE2-1", true },
        { "RELAY", true },
        { "CORE", true },
        { "TCPIP", true },
        { "qAR", true },
        { "qAS", true },
        { "q", true },
        { "", false },
        { "RLY1", false },
        { "wide2-1", false },
        { "QAR", false },
        { "tcpip", false },
        { "GATE9:", false },
        { "AqB", false },
        { "WIDE", true },
        { "TCPXX", false },
        { "NOGATE", false },
    };
    for (const auto& [element, excluded] : cases)
        EXPECT_EQ(isExcludedHop(element), excluded) << element;
}

TEST(RelayListContains, WholeNamesOnly)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "RLY1,GATE9:,", "RLY1", true },
        { "RLY1,GATE9:,", "GATE9:", true },
        { "RLY1,GATE9:,", "GATE9", false },
        { "XRLY2,", "RLY2", false },
        { "RLY22,", "RLY2", false },
        { "", "RLY1", false },
        // A hand-edited list without its final comma still names its last relay.
        { "RLY1,RLY2", "RLY2", true },
        { "RLY1,RLY2", "RLY1", true },
        { "", "", false },
        { "RLY1", "", false },
        { "RLY1,", "", false },
        { "RLY2X,ARLY2,RLY2,", "RLY2", true },
        { "RLY2X,ARLY2,", "RLY2", false },
    };
    for (const auto& [relays, name, present] : cases)
        EXPECT_EQ(relayListContains(relays, name), present) << relays << " / " << name;
}

// The header is read several bytes at a time: every mark must count wherever it stands, also
// where a read begins or ends and in the last few bytes.
TEST(MergePath, MarksCountAtEveryPlace)
{
    // Runs of relay names, with a star, a comma or a port note put at place at.
    for (const std::string plain : { "S>D,AAAA,BBBBB,CCCCCC,DDDDDDD", "S>D,A,B", "S>D,AB,C,DEF,G",
             "S>DEST,RLY1,RLY2,RLY3,X", "S>D" }) {
        for (std::size_t at = 0; at <= plain.size(); ++at) {
            for (const std::string mark : { "*", ",", ",,", " Port=9", "**", "*,*" }) {
                const std::string header = plain.substr(0, at) + mark + plain.substr(at);
                SCOPED_TRACE(header);
                std::string expectedHeader;
                for (const char c : header)
                    if (c != '*')
                        expectedHeader += c;
                if (const auto port = expectedHeader.find("Port="); port != std::string::npos)
                    expectedHeader.resize(port == 0 ? 0 : port - 1);
                std::string expectedRelays;
                const auto firstComma = expectedHeader.find(',');
                for (std::size_t start = firstComma; start != std::string::npos;) {
                    const auto comma = expectedHeader.find(',', start + 1);
                    const auto name = expectedHeader.substr(start + 1,
                        comma == std::string::npos ? std::string::npos : comma - start - 1);
                    if (!name.empty() && !relayListContains(expectedRelays, name))
                        expectedRelays += name + ",";
                    start = comma;
                }
                StationTable table;
                const auto index = stationWithRelays(table, "");
                std::string cleaned = header;
                table.mergePath(cleaned, index);
                EXPECT_EQ(cleaned, expectedHeader);
                EXPECT_EQ(table.slot(index).relays, expectedRelays);
            }
        }
    }
}
