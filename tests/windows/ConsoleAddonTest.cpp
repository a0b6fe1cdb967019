// rwatch-console against the host double: the whole chain from the host's events through the
// add-on's rooms and back to the host's map, and the list file at the host's closing.
#include "feeds/CaptureDecoder.h"
#include "standin/HostHeader.h"
#include "tests/windows/support/ConsoleRun.h"
#include "tests/windows/support/DoubleRegistration.h"
#include "tests/windows/support/HostDoubleControl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Each test against the double in this process and in its own, as the real host is.
class ConsoleAddonTest : public ::testing::TestWithParam<HostDoubleForm> {
protected:
    // An empty string from the registration means success; other text is shown as the failure. A
    // fatal failure in SetUp makes gtest skip the test body, so no test goes on with a host that
    // was not registered.
    void SetUp() override { ASSERT_EQ(registerHostDouble(GetParam()), ""); }
};

// Splits at '\n' only, so a '\r' before it stays on the line: "a\r\nb" gives "a\r" and "b". Empty
// lines in the middle are kept, but a final newline adds no empty entry, since start then equals
// the size and the loop ends.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // On a last line without '\n', end is npos and the count is far too large; substr cuts it
        // to what is left.
        result.push_back(text.substr(start, end - start));
        // Needed before the step below: npos + 1 wraps to 0 and would start the text over without
        // end.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

// Where in record line first appears; record.size() when it does not.
std::size_t position(const std::vector<std::string>& record, const std::string& line)
{
    std::size_t i = 0;
    // The bounds test stands first so that record[i] is not read past the end. Whole lines are
    // compared, so callers pass the complete text of a call with its arguments.
    while (i < record.size() && record[i] != line)
        ++i;
    return i;
}

// With a start position of 0, rfind matches at the beginning of the line or not at all. The
// indented "  during ..." lines therefore do not count as events.
bool isEvent(const std::string& line)
{
    return line.rfind("event ", 0) == 0;
}

// Takes its own copy, so the caller's record stays whole; remove_if keeps the remaining calls in
// their order, which the comparison depends on.
std::vector<std::string> withoutEvents(std::vector<std::string> record)
{
    record.erase(std::remove_if(record.begin(), record.end(), isEvent), record.end());
    return record;
}

// The other half of withoutEvents: between them the two keep each line once, so a record compared
// through both loses nothing but the interleaving of events with calls.
std::vector<std::string> eventsOf(std::vector<std::string> record)
{
    record.erase(std::remove_if(record.begin(), record.end(),
                     [](const std::string& line) { return !isEvent(line); }),
        record.end());
    return record;
}

// Every connection is undone before the host's objects go, and nothing reaches the host
// after that.
void expectUnadviseBeforeRelease(const std::vector<std::string>& record)
{
    // position gives record.size() for an absent line. The assertion therefore fails when the
    // release is missing, and it leaves only this helper; the calling test goes on.
    const std::size_t released = position(record, "released HostApplication");
    ASSERT_LT(released, record.size());
    EXPECT_EQ(released, record.size() - 1) << "calls after the application was released";
    // An Unadvise that never happened has the position record.size(), which is not below any other
    // position, so a missing line fails here just as a late one does.
    EXPECT_LT(position(record, "Unadvise HostMapEvents"), position(record, "released HostMap"));
    EXPECT_LT(position(record, "Unadvise HostApplicationEvents"), released);
    EXPECT_LT(position(record, "Unadvise HostMapEvents"), released);
}

const std::string kPositions = "1|TEST1|20241223|120000|5230.00N|00115.00W|/>|home|0|0\r\n"
                               "1|RLY1|20241223|120000|5100.00N|00200.00W|/#|digi|0|0\r\n"
                               "1|GATE9|20241223|120000|5000.00N|00030.00E|/&|gate|0|0\r\n";

const std::vector<std::string> kStationDigiAndGatePlot = {
    "HostMap.ClearDrawing(&I4 5)",
    "HostMap.DrawText(&BSTR \"TEST1\", &R4 -75, &R4 3150, &I4 65280, &VARIANT:BSTR \"\", "
    "&VARIANT:I2 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)",
    "HostMap.DrawLine(&R4 -75, &R4 3150, &R4 -120, &R4 3060, &I4 65280, &I4 0)",
    "HostMap.DrawText(&BSTR \"RLY1\", &R4 -120, &R4 3060, &I4 255, &VARIANT:BSTR \"ARIAL\", "
    "&VARIANT:I2 12, &VARIANT:BOOL -1, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)",
    "HostMap.DrawLine(&R4 -75, &R4 3150, &R4 30, &R4 3000, &I4 65280, &I4 0)",
    "HostMap.DrawText(&BSTR \"GATE9:\", &R4 30, &R4 3000, &I4 65535, &VARIANT:BSTR \"ARIAL\", "
    "&VARIANT:I2 12, &VARIANT:BOOL -1, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)",
};

// The capture of the stand-in's end-to-end run as the double's beacons, through the
// stand-in's own decoder, with TEST5 admitted by the host as that run's --admit says.
std::string captureAsBeacons(const std::string& capture)
{
    // The whole capture is fed and finished before the first packet is taken, and the packets
    // become script lines in the order the decoder hands them out.
    CaptureDecoder decoder;
    decoder.feed(capture);
    decoder.finish();
    std::string script;
    while (decoder.hasPacket()) {
        const HeardPacket packet = decoder.takePacket();
        const Tnc2Split split = splitTnc2Line(packet.tnc2);
        // split.mark is an offset into this same packet.tnc2, used here as the length of the call
        // sign in front of it.
        const std::string callsign = packet.tnc2.substr(0, split.mark);
        // One script line per packet, its fields parted by tabs: the word beacon, the call sign,
        // the header and the Admit value. Admit is -1 for true, as in a COM boolean, and 0 for the
        // rest.
        script += "beacon\t" + callsign + "\t"
            + hostHeader(packet.tnc2, split, packet.path, packet.port) + "\t"
            + (callsign == "TEST5" ? "-1" : "0") + "\n";
    }
    return script;
}

} // namespace

// Runs two plots of one selected station, one at the user's request and one at the host's redraw,
// then the closing. The record must hold the same drawing calls both times, with the arguments'
// types spelled out, so a change from I2 to I4 fails as surely as a wrong value.
TEST_P(ConsoleAddonTest, PlotOfAStationADigiAndAnIGateReachesTheHostWithEveryArgumentType)
{
    const std::string folder = makeRunFolder();
    // The call sign is padded with spaces to 12 characters before the tab, and each name heard is
    // followed by a comma, the last one too.
    writeFile(folder, "rwatch.lst", "TEST1       \tRLY1,GATE9:,XYZ,\r\n");
    writeFile(folder, "STNPOS.OUT", kPositions);

    // The user's request shows the map first; the host's redraw plots again without it.
    const ConsoleRun run
        = runConsole(folder, { "--select", "TEST1", "--show-map" }, "redrawn\nclosing\n");
    ASSERT_EQ(run.exitCode, 0u) << run.err;

    std::vector<std::string> expected = {
        "created HostApplication",
        "HostApplication.Map get()",
        "Advise HostApplicationEvents",
        "Advise HostMapEvents",
        "HostApplication.BeaconNotify put(&BOOL -1)",
        "HostApplication.ShowMap()",
    };
    // The first plot follows ShowMap and comes before any event. The second follows MapRedrawn and
    // has no ShowMap in front of it.
    expected.insert(expected.end(), kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.end());
    expected.push_back("event MapRedrawn");
    expected.insert(expected.end(), kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.end());
    // The end undoes the start in reverse: the map's events were advised last and are unadvised
    // first, and the application, created first, is released last.
    for (const char* line :
        { "event UIView32IsClosing", "HostApplication.BeaconNotify put(&BOOL 0)",
            "HostApplication.BeaconNotify put(&BOOL -1)", "Unadvise HostMapEvents",
            "Unadvise HostApplicationEvents", "released HostMap", "released HostApplication" })
        expected.push_back(line);
    if (GetParam() == HostDoubleForm::InProcess) {
        EXPECT_EQ(lines(run.record), expected);
    } else {
        // A host in its own process raises its events while the add-on's calls are under way:
        // the calls come as before, whole plots each, and the events in their order.
        EXPECT_EQ(withoutEvents(lines(run.record)), withoutEvents(expected));
        EXPECT_EQ(eventsOf(lines(run.record)), eventsOf(expected));
    }

    // The three names heard count as two digis and one gate, so XYZ is counted although it was not
    // found and not drawn. The captions are expected twice below, once for each plot.
    const std::string captions = "status: Position(s) Not found: XYZ \n"
                                 "home: TEST1\n"
                                 "digied: Used 2 Digi(s)\n"
                                 "igated: Used 1 IGate(s)\n";
    EXPECT_EQ(run.out, "status: Loaded 1 Entries\n" + captions + captions + "host closing\n");
    EXPECT_EQ(run.listFile, "TEST1       \tRLY1,GATE9:,XYZ,\r\n");
}

TEST_P(ConsoleAddonTest, BeaconsFromTheDoubleGiveTheStandInsListFile)
{
    const std::string folder = makeRunFolder();
    writeFile(folder, "rwatch.lst", "OLD1        \tRLYX,\r\n");
    const std::string capture = testDataFile("app/e2e-capture.tnc2");
    // "(missing)" is the text for a file that is not there; without this stop it would go into the
    // decoder as if it were a capture.
    ASSERT_NE(capture, "(missing)");
    const std::string script = captureAsBeacons(capture) + "closing\n";

    const ConsoleRun run = runConsole(folder, {}, script);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.listFile, testDataFile("app/e2e-expected.lst"));

    const auto record = lines(run.record);
    // The list is written with beacons switched off, and they are switched on again after.
    const std::size_t closing = position(record, "event UIView32IsClosing");
    // Covers two failures at once: an event that never came, whose position is record.size(), and
    // a record too short for the two lines read next.
    ASSERT_LT(closing + 2, record.size());
    EXPECT_EQ(record[closing + 1], "HostApplication.BeaconNotify put(&BOOL 0)");
    EXPECT_EQ(record[closing + 2], "HostApplication.BeaconNotify put(&BOOL -1)");
    // Each beacon is read once: Admit, Header, Callsign, each a property read without arguments.
    const std::size_t first = position(record, "event NotifyBeaconData TEST1");
    // The lines after the event must follow with nothing between them. The station object is
    // released straight after its third read, so it is not held beyond its own beacon.
    ASSERT_LT(first + 4, record.size());
    EXPECT_EQ(record[first + 1], "HostStation.Admit get()");
    EXPECT_EQ(record[first + 2], "HostStation.Header get()");
    EXPECT_EQ(record[first + 3], "HostStation.Callsign get()");
    EXPECT_EQ(record[first + 4], "released HostStation");
    expectUnadviseBeforeRelease(record);
    EXPECT_EQ(run.record.find("TYPE ERROR"), std::string::npos) << run.record;
    // "Log Packet Headers" is off unless asked for.
    EXPECT_EQ(readFile(folder + "\\rwatch.log"), "(missing)");
}

// Three beacons give two log lines: TEST3 is excluded, TEST1 is added, and TEST1 heard again
// through RLY3 and GATE7 logs nothing. The excluded header keeps its star as received (TCPIP*),
// while the added one is logged without it (RLY1* becomes RLY1).
TEST_P(ConsoleAddonTest, HeaderLogWhenAskedFor)
{
    const std::string folder = makeRunFolder();
    const std::string script = "beacon\tTEST3\tTEST3>APRS,TCPIP*,qAC,GATE5:\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY3*,qAR,GATE7:\t0\n"
                               "closing\n";
    const ConsoleRun run = runConsole(folder, { "--log" }, script);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<std::string> expected = {
        "|Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:|\r",
        "|Added|TEST1|TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:|\r",
    };
    // lines leaves the '\r' of each line end in place, which is why the expected texts end in
    // "|\r".
    const auto logged = lines(readFile(folder + "\\rwatch.log"));
    // Must stop the test on a mismatch, because the loop uses one index for both vectors.
    ASSERT_EQ(logged.size(), expected.size());
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // The text before the first bar changes with each run, so only its form is checked; the
        // rest, from the bar on, is compared exactly.
        const std::size_t bar = logged[i].find('|');
        ASSERT_NE(bar, std::string::npos);
        // The time stamp: a date and a time of day.
        EXPECT_NE(logged[i].substr(0, bar).find(' '), std::string::npos) << logged[i];
        EXPECT_EQ(logged[i].substr(bar), expected[i]);
    }
    EXPECT_NE(run.out.find("status: Excluded TEST3       TEST3>APRS,TCPIP*,qAC,GATE5:\n"),
        std::string::npos)
        << run.out;
}

// A hex escape in a literal takes in all hex digits that follow it. Here L, T, a star or a comma
// ends each one; a name with A to F or a digit after the escape would need the literal split in
// two.
TEST_P(ConsoleAddonTest, BytesAboveAsciiComeBackUnchanged)
{
    const std::string folder = makeRunFolder();
    const std::string script = "beacon\tF\xC9LIX\tF\xC9LIX>APRS,R\xC9LAY\xA7*,qAR,G\xC5TE:\t0\n"
                               "closing\n";
    const ConsoleRun run = runConsole(folder, {}, script);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // Padding counts bytes: the call sign is 5 bytes and gets 7 spaces to make 12. A conversion to
    // UTF-8 on the way would change both the bytes and the padding.
    EXPECT_EQ(run.listFile, "F\xC9LIX       \tR\xC9LAY\xA7,G\xC5TE:,\r\n");
}

// Makes one host call fail in each case and expects the same ending: exit code 1, the failed
// member named, the list saved with what was taken up to then, and the connections undone in
// order.
TEST_P(ConsoleAddonTest, FailingCallEndsWithHostCallFailedAndTheListIsSaved)
{
    // TEST2's header has a star on RLY2 only and no gate, so its row lists just RLY2; the WIDE1-1
    // after it is not recorded.
    const std::string beacons = "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\n"
                                "beacon\tTEST2\tTEST2>APRS,RLY2*,WIDE1-1:\t0\n";
    const std::string bothSaved = "OLD1        \tRLYX,\r\n"
                                  "TEST1       \tRLY1,GATE9:,\r\n"
                                  "TEST2       \tRLY2,\r\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string script;
        // Refused from the start of the run. ShowMap needs this, since it is called before the
        // script's first event; a "fail" line in the script takes effect only from its own place
        // on.
        std::string failFromStart;
        std::string member;
        // When the Callsign read fails, TEST2 is absent and TEST1, heard before the "fail" line,
        // is kept. When BeaconNotify fails during the saving, both are still written.
        std::string list;
    } cases[] = {
        { "a drawing call in a map event", { "--select", "TEST1" },
            beacons + "fail\tDrawText\nredrawn\nclosing\n", "", "HostMap.DrawText", bothSaved },
        { "reading a beacon's call sign", {},
            "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\nfail\tCallsign\n"
            "beacon\tTEST2\tTEST2>APRS,RLY2*,WIDE1-1:\t0\nclosing\n",
            "", "HostStation.Callsign", "OLD1        \tRLYX,\r\nTEST1       \tRLY1,GATE9:,\r\n" },
        { "ShowMap the user asked for", { "--select", "OLD1", "--show-map" }, "closing\n",
            "ShowMap", "HostApplication.ShowMap", "OLD1        \tRLYX,\r\n" },
        { "BeaconNotify while the list is saved", {}, beacons + "fail\tBeaconNotify\nclosing\n", "",
            "HostApplication.BeaconNotify", bothSaved },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = makeRunFolder();
        writeFile(folder, "rwatch.lst", "OLD1        \tRLYX,\r\n");
        writeFile(folder, "STNPOS.OUT", kPositions);
        const ConsoleRun run = runConsole(folder, c.arguments, c.script, c.failFromStart);
        EXPECT_EQ(run.exitCode, 1u);
        // For HostMap.DrawText this gives "HostMap.DrawText: DrawText refused on request [UIView32
        // double] ": the add-on's name for the call, then the double's own description and source.
        const std::string refusal = c.member + ": " + c.member.substr(c.member.find('.') + 1)
            + " refused on request [UIView32 double] ";
        EXPECT_NE(run.err.find("a call to the host failed: " + refusal), std::string::npos)
            << run.err;
        // E_FAIL, the HRESULT, printed in hex after the description.
        EXPECT_NE(run.err.find("(0x80004005)"), std::string::npos) << run.err;
        EXPECT_EQ(run.listFile, c.list);
        expectUnadviseBeforeRelease(lines(run.record));
    }
}

// With creation refused there is no host to connect to, so the message is "cannot start" instead
// of a failed call, and the earlier list must survive byte for byte.
TEST_P(ConsoleAddonTest, HostThatCannotBeCreatedLeavesTheListAlone)
{
    const std::string folder = makeRunFolder();
    writeFile(folder, "rwatch.lst", "OLD1        \tRLYX,\r\n");
    const ConsoleRun run = runConsole(folder, {}, "closing\n", "create");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("cannot start: HostApplication (creating the host's object): "),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(0x80004005)"), std::string::npos) << run.err;
    EXPECT_EQ(run.listFile, "OLD1        \tRLYX,\r\n");
}

// Nests the host's events: a beacon arrives inside a drawing call, and the closing inside the read
// of that beacon's call sign. The script has no closing line of its own at the end; the nested one
// ends the run.
TEST_P(ConsoleAddonTest, ABeaconDuringThePlotIsTakenAfterThePlot)
{
    const std::string folder = makeRunFolder();
    writeFile(folder, "rwatch.lst", "TEST1       \tRLY1,GATE9:,XYZ,\r\n");
    writeFile(folder, "STNPOS.OUT", kPositions);
    // The host raises a beacon from inside the plot's second call, and its closing from inside
    // that beacon's call sign read.
    const ConsoleRun run = runConsole(folder, { "--select", "TEST1" },
        "during\tDrawText\tbeacon\tTEST9\tTEST9>APRS,RLY9*,qAR,GATE9:\t0\n"
        "during\tCallsign\tclosing\nredrawn\n");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const auto record = lines(run.record);
    const std::size_t plotted = position(record, "event MapRedrawn");
    ASSERT_LT(plotted + kStationDigiAndGatePlot.size() + 5, record.size());
    // ClearDrawing and TEST1's DrawText come before the nested beacon. The later DrawText calls
    // raise no second one, as the expected record shows it once.
    std::vector<std::string> expected(
        kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.begin() + 2);
    expected.push_back("  during DrawText: beacon\tTEST9\tTEST9>APRS,RLY9*,qAR,GATE9:\t0");
    expected.push_back("event NotifyBeaconData TEST9");
    // The rest of the plot comes next, before any read of the station: the beacon's event is noted
    // at once but its work waits.
    expected.insert(
        expected.end(), kStationDigiAndGatePlot.begin() + 2, kStationDigiAndGatePlot.end());
    // The closing waits in the same way: the station is released first, and only then does the
    // switching off of beacons begin the saving.
    for (const char* line : { "HostStation.Admit get()", "HostStation.Header get()",
             "HostStation.Callsign get()", "  during Callsign: closing", "event UIView32IsClosing",
             "released HostStation", "HostApplication.BeaconNotify put(&BOOL 0)" })
        expected.push_back(line);
    EXPECT_EQ(std::vector<std::string>(
                  record.begin() + plotted + 1, record.begin() + plotted + 1 + expected.size()),
        expected);
    // The plot's captions came out whole before the beacon's report.
    EXPECT_NE(run.out.find("igated: Used 1 IGate(s)\nstatus: Added TEST9"), std::string::npos)
        << run.out;
    // TEST9 is in the saved list although the closing arrived while its call sign was being read,
    // and TEST1's row is unchanged by the plot.
    EXPECT_EQ(run.listFile, "TEST1       \tRLY1,GATE9:,XYZ,\r\nTEST9       \tRLY9,GATE9:,\r\n");
}

INSTANTIATE_TEST_SUITE_P(BothForms, ConsoleAddonTest,
    ::testing::Values(HostDoubleForm::InProcess, HostDoubleForm::OutOfProcess),
    [](const ::testing::TestParamInfo<HostDoubleForm>& info) {
        // Becomes the end of each test's name, so a failure tells which form of the host it ran
        // against. gtest accepts only letters, digits and underscores here.
        return info.param == HostDoubleForm::InProcess ? "InProcess" : "OutOfProcess";
    });
