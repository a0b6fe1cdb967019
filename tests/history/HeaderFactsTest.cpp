// What a delivered header says about its packet's way: the form, the port, heard direct, and
// the relay names as the table records them.
#include "history/HeaderFacts.h"
#include "stations/StationTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

struct Case {
    const char* header;
    HeardVia via;
    int port;
    bool direct;
    std::vector<std::string> relays;
};

class HeaderFactsTest : public testing::TestWithParam<Case> { };

class NoReports : public StationReports {
public:
    void logHeader(const std::string&, const std::string&, const std::string&) override { }
    void setStatus(const std::string&) override { }
};

TEST_P(HeaderFactsTest, ReadsTheHeader)
{
    const Case& c = GetParam();
    std::string cleaned;
    HeaderFacts facts;
    readHeaderFacts(c.header, cleaned, facts);
    EXPECT_EQ(facts.via, c.via);
    EXPECT_EQ(facts.port, c.port);
    EXPECT_EQ(facts.direct, c.direct);
    EXPECT_EQ(std::vector<std::string>(facts.relays.begin(), facts.relays.end()), c.relays);

    // The same from the header as the table cleans it when it takes the beacon.
    StationTable table;
    NoReports reports;
    std::string byTable = c.header;
    table.recordBeacon("TEST1", byTable, reports);
    HeaderFacts again;
    readHeaderFacts(c.header, std::string_view(byTable), again);
    EXPECT_EQ(byTable, cleaned);
    EXPECT_EQ(again.via, c.via);
    EXPECT_EQ(again.port, c.port);
    EXPECT_EQ(again.direct, c.direct);
    EXPECT_EQ(std::vector<std::string>(again.relays.begin(), again.relays.end()), c.relays);
}

INSTANTIATE_TEST_SUITE_P(Forms, HeaderFactsTest,
    testing::Values(
        // Through the internet: the IGate ends in ":".
        Case { "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:", HeardVia::Internet, 0, false,
            { "RLY1", "GATE9:" } },
        Case { "TEST3>APRS,TCPIP*,qAC,T2SRV:", HeardVia::Internet, 0, false, { "T2SRV:" } },
        // Internet packets are never heard direct, even without a digipeater.
        Case { "TEST3>APRS,qAR,GATE5:", HeardVia::Internet, 0, false, { "GATE5:" } },
        // On the air: " Port=N"; a "*" means a digipeater repeated it.
        Case { "TEST1>APRS,RLY1,RLY3*,TRACE7-7 Port=2", HeardVia::Radio, 2, false,
            { "RLY1", "RLY3" } },
        Case { "TEST1>APRS,WIDE1-1,WIDE2-1 Port=1", HeardVia::Radio, 1, true, {} },
        Case { "TEST1>APRS Port=12", HeardVia::Radio, 12, true, {} },
        // A digipeater named but not yet used: heard direct, and the table still records it.
        Case { "TEST1>APRS,RLY1,WIDE2-2 Port=1", HeardVia::Radio, 1, true, { "RLY1" } },
        Case { "TEST1>APRS,WIDE2* Port=1", HeardVia::Radio, 1, false, {} },
        // Neither form.
        Case { "TEST4>APRS,RLY1", HeardVia::Unknown, 0, false, { "RLY1" } },
        Case { "", HeardVia::Unknown, 0, false, {} },
        Case { "TEST1>APRS,RLY1 Port=", HeardVia::Radio, 0, true, { "RLY1" } },
        // "Port=" without the space is no port word, but the table still cuts there.
        Case { "TEST1>APRS,RLY1,RLY2Port=3", HeardVia::Unknown, 0, false, { "RLY1", "RLY" } },
        // Each name once; empty elements and aliases are no relays; case matters.
        Case { "TEST5>APRS,,RLY1,RLY1*,rly1,Qx,qAR,GATE9,GATE9:", HeardVia::Internet, 0, false,
            { "RLY1", "rly1", "Qx", "GATE9", "GATE9:" } }));

TEST(HeaderFactsReuse, RefillsFromScratch)
{
    std::string cleaned;
    HeaderFacts facts;
    readHeaderFacts("A>B,RLY1,RLY2,GATE:", cleaned, facts);
    readHeaderFacts("A>B Port=1", cleaned, facts);
    EXPECT_TRUE(facts.relays.empty());
    EXPECT_EQ(cleaned, "A>B");
    EXPECT_EQ(facts.via, HeardVia::Radio);
}

} // namespace
