#include "feeds/MonitorPrefix.h"

#include <gtest/gtest.h>

#include <string>

using namespace relaywatch;

namespace {

struct PrefixCase {
    const char* line;
    const char* rest; // what is left once the prefix is cut off
};

TEST(MonitorPrefixTest, TagsAndTimeStampsAreCutOff)
{
    const PrefixCase cases[] = {
        // direwolf's channel, subchannel and level tags.
        { "[0] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0.3] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[1.0.2] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0L] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0H] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[ig] N0CALL>APRS,TCPIP*:x", "N0CALL>APRS,TCPIP*:x" },
        { "[0>is] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0.1 12:34:56] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0]N0CALL>APRS:x", "N0CALL>APRS:x" },
        // Time stamps: ISO 8601 in its usual forms, and date, blank, time.
        { "2026-12-23T21:30:00Z N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23T21:30:00 N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23T21:30:00.123+01:00 N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23T21:30:00,5-0500\tN0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23T21:30:00+02 N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23 21:30:00 N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2026-12-23 21:30:00   N0CALL>APRS:x", "N0CALL>APRS:x" },
        // Both, in either order.
        { "2026-12-23 21:30:00 [0.3] N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "[0.3] 2026-12-23T21:30:00Z N0CALL>APRS:x", "N0CALL>APRS:x" },
        // Nothing to cut.
        { "N0CALL>APRS:x", "N0CALL>APRS:x" },
        { "2N0CAL>APRS:x", "2N0CAL>APRS:x" },
        { "", "" },
        { "[", "[" },
        { "[]", "[]" },
        { "[] N0CALL>APRS:x", "[] N0CALL>APRS:x" },
        { "[0.3 N0CALL>APRS:x", "[0.3 N0CALL>APRS:x" },
        // A bracket that closes inside the path is no tag.
        { "[N0CALL>APRS,RLY1*]:x", "[N0CALL>APRS,RLY1*]:x" },
        // A time stamp must be a field of its own and whole.
        { "2026-12-23T21:30:00ZN0CALL>APRS:x", "2026-12-23T21:30:00ZN0CALL>APRS:x" },
        { "2026-12-23T21:30 N0CALL>APRS:x", "2026-12-23T21:30 N0CALL>APRS:x" },
        { "2026-12-23X21:30:00 N0CALL>APRS:x", "2026-12-23X21:30:00 N0CALL>APRS:x" },
        { "2026-12-23T21:30:00. N0CALL>APRS:x", "2026-12-23T21:30:00. N0CALL>APRS:x" },
        { "2026-12-23T21:30:00+1 N0CALL>APRS:x", "2026-12-23T21:30:00+1 N0CALL>APRS:x" },
        { "2026-12-23 21:30:00", "2026-12-23 21:30:00" },
        // One stamp and one tag at most.
        { "[0] [1] N0CALL>APRS:x", "[1] N0CALL>APRS:x" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = c.line;
        const std::size_t cut = monitorPrefixLength(line);
        ASSERT_LE(cut, line.size());
        EXPECT_EQ(line.substr(cut), c.rest);
    }
}

} // namespace
