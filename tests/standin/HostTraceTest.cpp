/*
 * Checks the trace of calls between host and add-on, in which each call is one time-stamped line.
 * Trace lines go to a temporary file under a clock that the test controls, so whole lines can be
 * compared exactly. A tracing map is then put in front of a recording map to show that drawing
 * calls pass down and map events pass up, each traced on its way. The time stamp text is checked
 * on its own at the end.
 */
#include "standin/HostTrace.h"
#include "standin/TracingMap.h"
#include "standin/UtcTime.h"

#include "tests/support/RecordingHostMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// A trace into a temporary file, read back line by line; the clock ticks 1 ms per line.
class TraceFile {
public:
    // The trace is given the file and a clock that reads m_now, so both must be initialised first.
    // Members are initialised in declaration order, which is why trace is declared last. The clock
    // holds this, so the object must stay where it was built.
    TraceFile()
        : m_file(std::tmpfile())
        , trace(m_file, [this] { return m_now++; })
    {
    }
    ~TraceFile() { std::fclose(m_file); }

    // Rewinding also writes out what the stream still buffers. Reading to the end leaves the
    // position there, so further trace lines would be appended.
    std::vector<std::string> lines() const
    {
        std::rewind(m_file);
        std::vector<std::string> result;
        std::string line;
        // The character stays an int until it is compared, so that a 0xff byte is not mistaken for
        // EOF.
        for (int c; (c = std::fgetc(m_file)) != EOF;) {
            if (c == '\n') {
                result.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        EXPECT_TRUE(line.empty()) << "a line without its end: " << line;
        return result;
    }

private:
    std::FILE* m_file;
    // This is 2026-12-23T21:30:29.000Z. The clock is read once per line, so the milliseconds in
    // the expected texts number the lines from 000.
    std::int64_t m_now = 1798061429000;

public:
    HostTrace trace;
};

class RecordingEvents : public HostMapEvents {
public:
    void MapHasChanged() override { calls.push_back("MapHasChanged"); }
    void MapRedrawn() override { calls.push_back("MapRedrawn"); }
    std::vector<std::string> calls;
};

TEST(HostTraceTest, EveryCallIsOneLineWithItsArgumentsInOrder)
{
    TraceFile file;
    file.trace.call("ShowMap");
    file.trace.begin("BeaconNotify").truth(false).end();
    file.trace.begin("NotifyBeaconData")
        .namedText("Callsign", "TEST1")
        .namedText("Header", "TEST1>APRS,RLY1* Port=1")
        .namedInteger("Admit", -1)
        .end();
    file.trace.call("UIView32IsClosing");
    EXPECT_EQ(file.lines(),
        (std::vector<std::string> {
            "2026-12-23T21:30:29.000Z ShowMap",
            "2026-12-23T21:30:29.001Z BeaconNotify false",
            "2026-12-23T21:30:29.002Z NotifyBeaconData Callsign=\"TEST1\" "
            "Header=\"TEST1>APRS,RLY1* Port=1\" Admit=-1",
            "2026-12-23T21:30:29.003Z UIView32IsClosing",
        }));
}

// A header is bytes from the air: quotes, backslashes and line ends must not break the line.
TEST(HostTraceTest, TextsAreQuotedSoALineIsAlwaysOneCall)
{
    TraceFile file;
    // Carriage return, line feed and 0x7f become \x escapes, while 0xe9 passes as it is. An empty
    // text still shows as a pair of quotes, so the number of arguments stays visible.
    file.trace.begin("X").text("a\"b\\c\r\nd\x7f\xe9").text("").end();
    EXPECT_EQ(file.lines(),
        (std::vector<std::string> {
            "2026-12-23T21:30:29.000Z X \"a\\\"b\\\\c\\x0d\\x0ad\\x7f\xe9\" \"\"" }));
}

TEST(HostTraceTest, TheMapIsTracedAndPassedOnUnchanged)
{
    TraceFile file;
    RecordingHostMap map;
    RecordingEvents events;
    {
        TracingMap traced(map, file.trace);
        // Connecting to the tracing map must also connect it to the map beneath, otherwise that
        // map's events would never reach the trace or the listener.
        traced.connectEvents(&events);
        traced.ClearDrawing(5);
        traced.DrawText("TEST1", -11.f, 3091.5f, 65280, "", 0, false, false, false, false);
        traced.DrawText("GATE9:", 15.25f, -0.1f, 65535, "ARIAL", 12, true, false, true, false);
        traced.DrawLine(-11.f, 3091.5f, 15.25f, 3100.f, 65280, 0);
        // The next lines call through this pointer, so the test has to stop here when it is null.
        ASSERT_NE(map.events, nullptr);
        map.events->MapHasChanged();
        map.events->MapRedrawn();
        traced.connectEvents(nullptr);
        EXPECT_EQ(map.events, nullptr);
    }
    EXPECT_EQ(file.lines(),
        (std::vector<std::string> {
            "2026-12-23T21:30:29.000Z ClearDrawing 5",
            "2026-12-23T21:30:29.001Z DrawText \"TEST1\" -11 3091.5 65280 \"\" 0 false false false "
            "false",
            // Nine digits give the single-precision value back exactly.
            "2026-12-23T21:30:29.002Z DrawText \"GATE9:\" 15.25 -0.100000001 65535 \"ARIAL\" 12 "
            "true false true false",
            "2026-12-23T21:30:29.003Z DrawLine -11 3091.5 15.25 3100 65280 0",
            "2026-12-23T21:30:29.004Z MapHasChanged",
            "2026-12-23T21:30:29.005Z MapRedrawn",
        }));
    // The four flags are recorded as digits: true, false, true, false reads 1010.
    EXPECT_EQ(map.calls,
        (std::vector<std::string> {
            "ClearDrawing 5",
            "DrawText TEST1 (-11,3091.5) 65280 '' 0 0000",
            "DrawText GATE9: (15.25,-0.1) 65535 'ARIAL' 12 1010",
            "DrawLine (-11,3091.5)-(15.25,3100) 65280 0",
        }));
    EXPECT_EQ(events.calls, (std::vector<std::string> { "MapHasChanged", "MapRedrawn" }));
}

TEST(HostTraceTest, MillisecondTimeStamps)
{
    EXPECT_EQ(utcMillisecondText(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(utcMillisecondText(1798061429999), "2026-12-23T21:30:29.999Z");
    // One millisecond before the epoch needs rounding down to second -1 with 999 ms. Plain
    // division would round towards zero and give second 0.
    EXPECT_EQ(utcMillisecondText(-1), "1969-12-31T23:59:59.999Z");
}

} // namespace
