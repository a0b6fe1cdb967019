// The binding against the host double in both its forms: in the add-on's process, and in a
// process of its own as the real host application is (calls and events crossing processes).
// Start-up, BeaconNotify, events through the message loop, drawing calls; events that come
// while one of the add-on's calls or handlers is busy wait for it and keep their order; a
// failing host call ends the run as HostCallFailed.
#include "host/HostApplication.h"
#include "host/HostMap.h"

#include "host/HostErrors.h"
#include "host/com/ComHostApplication.h"
#include "host/com/HostComIds.h"
#include "tests/windows/support/DoubleRegistration.h"
#include "tests/windows/support/HostDoubleControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// What the add-on's side saw, in order. A beacon is two entries: when its handler begins, and
// when it ends with what it read from the station.
class Recorder : public HostApplicationEvents, public HostMapEvents {
public:
    explicit Recorder(EventDeferral& deferral)
        : m_deferral(deferral)
    {
    }

    std::vector<std::string> seen;
    bool closing = false;
    // Every handler ran inside a busy scope.
    bool alwaysBusy = true;

    void UIView32IsClosing() override
    {
        note("closing");
        closing = true;
    }
    void NotifyBeaconData(HostStation& cStn) override
    {
        note("beacon begins");
        const std::int32_t admit = cStn.Admit();
        const std::string header = cStn.Header();
        const std::string callsign = cStn.Callsign();
        note("beacon " + callsign + " " + header + " " + std::to_string(admit));
    }
    void MapHasChanged() override { note("map changed"); }
    void MapRedrawn() override { note("map redrawn"); }

    void note(const std::string& what)
    {
        alwaysBusy = alwaysBusy && m_deferral.busy();
        seen.push_back(what);
    }

private:
    EventDeferral& m_deferral;
};

// Pumps this thread's messages until done() holds or timeoutMs pass; false on timeout. A
// WM_QUIT ends it as well, with its exit code in quitCode.
bool pumpUntil(const std::function<bool()>& done, unsigned timeoutMs, int* quitCode = nullptr)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!done()) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                if (quitCode)
                    *quitCode = static_cast<int>(message.wParam);
                return true;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
            if (done())
                return true;
        }
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::size_t position(const std::vector<std::string>& lines, const std::string& line)
{
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != line)
        ++i;
    return i;
}

std::string folderOfTemp()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder
        = std::string(temp) + "rwatch-forms-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

const std::string kDrawTextA
    = "HostMap.DrawText(&BSTR \"A\", &R4 -75, &R4 3150, &I4 65280, &VARIANT:BSTR \"\", "
      "&VARIANT:I2 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)";
const std::string kDrawTextB
    = "HostMap.DrawText(&BSTR \"B\", &R4 30, &R4 3000, &I4 65535, &VARIANT:BSTR \"ARIAL\", "
      "&VARIANT:I2 12, &VARIANT:BOOL -1, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)";
const std::string kDrawLine
    = "HostMap.DrawLine(&R4 -75, &R4 3150, &R4 30, &R4 3000, &I4 65280, &I4 0)";

// The drawing calls of one plot.
void plot(HostMap& map)
{
    map.ClearDrawing(kClearAddonDrawing);
    map.DrawText("A", -75.0f, 3150.0f, kHostGreen, "", 0, false, false, false, false);
    map.DrawLine(-75.0f, 3150.0f, 30.0f, 3000.0f, kHostGreen, kSolidLine);
    map.DrawText("B", 30.0f, 3000.0f, kHostYellow, "ARIAL", 12, true, false, false, false);
}

class ComHostFormsTest : public ::testing::TestWithParam<HostDoubleForm> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        s_folder = folderOfTemp();
    }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override
    {
        // One record and one script file for the whole program: a local server still ending
        // from the test before keeps the settings it started with.
        ASSERT_TRUE(waitForHostDoubleServerEnd(10000));
        ASSERT_EQ(registerHostDouble(GetParam()), "");
        record = s_folder + "\\record.txt";
        script = s_folder + "\\script.txt";
        DeleteFileA(record.c_str());
        writeScript("");
        tellHostDouble(record, script);
    }

    void TearDown() override
    {
        // Whatever the add-on had of the host is released: the server ends.
        if (!waitForHostDoubleServerEnd(10000)) {
            std::string lines;
            for (const std::string& line : recordLines(record))
                lines += line + "\n";
            ADD_FAILURE() << "the double's server did not end; it recorded:\n" << lines;
        }
    }

    void writeScript(const std::string& lines)
    {
        std::ofstream(script, std::ios::binary | std::ios::trunc) << lines;
    }
    void fail(const std::string& members) { tellHostDouble(record, script, members); }

    std::vector<std::string> recorded(const std::string& last = "released HostApplication")
    {
        // The host double is a process of its own: a loaded machine may make it slow.
        waitForRecordLine(record, last, 30000);
        return recordLines(record);
    }

    static std::string s_folder;
    std::string record;
    std::string script;
};

std::string ComHostFormsTest::s_folder;

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HostCallFailed& failure) {
        return failure.what();
    }
    return "(no HostCallFailed)";
}

} // namespace

TEST_P(ComHostFormsTest, StartUpDrawingAndShutDownReachTheHostInOrder)
{
    const auto started = std::chrono::steady_clock::now();
    {
        ComHostApplication host;
        const auto created = std::chrono::steady_clock::now();
        Recorder events(host.eventDeferral());
        host.connectEvents(&events);
        host.Map().connectEvents(&events);
        host.BeaconNotify(true);
        const auto ready = std::chrono::steady_clock::now();
        const auto ms = [&](std::chrono::steady_clock::time_point until) {
            return static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - started).count());
        };
        // Creating the host's object (out of process: starting its program) and reading Map,
        // then both connections and BeaconNotify: what the add-on's start-up asks of the host.
        std::cout << "start-up against the double " << formName(GetParam()) << ": " << ms(ready)
                  << " ms, of which creating the host's object and reading Map " << ms(created)
                  << " ms\n";
        RecordProperty("startUpMilliseconds", ms(ready));
        RecordProperty("createMilliseconds", ms(created));

        host.ShowMap();
        plot(host.Map());
        host.BeaconNotify(false);
        host.Map().connectEvents(nullptr);
        host.connectEvents(nullptr);
        EXPECT_TRUE(events.seen.empty());
    }
    const std::vector<std::string> expected = {
        "created HostApplication",
        "HostApplication.Map get()",
        "Advise HostApplicationEvents",
        "Advise HostMapEvents",
        "HostApplication.BeaconNotify put(&BOOL -1)",
        "HostApplication.ShowMap()",
        "HostMap.ClearDrawing(&I4 5)",
        kDrawTextA,
        kDrawLine,
        kDrawTextB,
        "HostApplication.BeaconNotify put(&BOOL 0)",
        "Unadvise HostMapEvents",
        "Unadvise HostApplicationEvents",
        "released HostMap",
        "released HostApplication",
    };
    EXPECT_EQ(recorded(), expected);
}

TEST_P(ComHostFormsTest, EventIdsWithoutARegisteredLibraryComeFromTheHostsOwnTypeInformation)
{
    // Without the event interfaces' library entries the ids are read from the host's own type
    // information: out of process a proxy, whose GetIDsOfNames is not carried across.
    for (const wchar_t* key :
        { L"Software\\Classes\\Interface\\{209E1020-55A8-48D5-82E3-A6F487D2B3E7}\\TypeLib",
            L"Software\\Classes\\Interface\\{33CFA049-2826-11D4-82E8-00C0DF464FC9}\\TypeLib" }) {
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
        HKEY left = nullptr;
        ASSERT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, key + std::wcslen(L"Software\\Classes\\"), 0,
                      KEY_READ, &left),
            ERROR_SUCCESS);
    }
    ComRef<IDispatch> application;
    ASSERT_EQ(CoCreateInstance(kHostApplicationClass, nullptr, CLSCTX_ALL, IID_IDispatch,
                  reinterpret_cast<void**>(application.put())),
        S_OK);
    EXPECT_EQ(eventMemberIds(application.get(), kHostApplicationEvents,
                  { "NotifyBeaconData", "UIView32IsClosing" }, "HostApplication"),
        (std::vector<DISPID> { 5, 2 }));
    const std::string text = failureOf([&] {
        eventMemberIds(
            application.get(), kHostApplicationEvents, { "notifybeacondata" }, "HostApplication");
    });
    // Names are the host's exactly as spelt.
    EXPECT_EQ(text.rfind("HostApplication.notifybeacondata: ", 0), 0u) << text;
    EXPECT_NE(text.find("0x80020006"), std::string::npos) << text; // DISP_E_UNKNOWNNAME
}

TEST_P(ComHostFormsTest, EventsFromTheHostArriveThroughTheMessageLoopInOrder)
{
    writeScript("beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\n"
                "mapchanged\n"
                "beacon\tF\xC9LIX\tF\xC9LIX>APRS,R\xC9LAY*:\t-1\n"
                "redrawn\n"
                "closing\n");
    ComHostApplication host;
    Recorder events(host.eventDeferral());
    host.connectEvents(&events);
    host.Map().connectEvents(&events);
    host.BeaconNotify(true);
    ASSERT_TRUE(pumpUntil([&] { return events.closing; }, 20000)) << recordLines(record).size();
    const std::vector<std::string> expected = {
        "beacon begins",
        "beacon TEST1 TEST1>APRS,RLY1*,qAR,GATE9: 0",
        "map changed",
        "beacon begins",
        "beacon F\xC9LIX F\xC9LIX>APRS,R\xC9LAY*: -1",
        "map redrawn",
        "closing",
    };
    EXPECT_EQ(events.seen, expected);
    EXPECT_TRUE(events.alwaysBusy);
}

TEST_P(ComHostFormsTest, AnEventDuringOneOfOurCallsIsHandledAfterItInOrder)
{
    // The host raises a beacon from inside the first DrawText and a redraw from inside the
    // second, while the add-on's plot is under way.
    writeScript("during\tDrawText\tbeacon\tTEST9\tTEST9>APRS,RLY9*:\t0\n"
                "during\tDrawText\tredrawn\n");
    ComHostApplication host;
    Recorder events(host.eventDeferral());
    host.connectEvents(&events);
    host.Map().connectEvents(&events);
    host.BeaconNotify(true);
    ASSERT_TRUE(waitForRecordLine(record, "  armed during DrawText: redrawn", 10000));

    plot(host.Map());
    events.seen.push_back("plot done");
    ASSERT_TRUE(pumpUntil([&] { return events.seen.size() == 4; }, 10000));
    const std::vector<std::string> expected = {
        "plot done",
        "beacon begins",
        "beacon TEST9 TEST9>APRS,RLY9*: 0",
        "map redrawn",
    };
    EXPECT_EQ(events.seen, expected);

    host.Map().connectEvents(nullptr);
    host.connectEvents(nullptr);
    const auto lines = recordLines(record);
    const std::size_t first = position(lines, kDrawTextA);
    ASSERT_LT(first + 7, lines.size());
    // The host's side: each event raised from inside its call, the plot going on after it,
    // and the station read only once the plot was over.
    EXPECT_EQ(lines[first + 1], "  during DrawText: beacon\tTEST9\tTEST9>APRS,RLY9*:\t0");
    EXPECT_EQ(lines[first + 2], "event NotifyBeaconData TEST9");
    EXPECT_EQ(lines[first + 3], kDrawLine);
    EXPECT_EQ(lines[first + 4], kDrawTextB);
    EXPECT_EQ(lines[first + 5], "  during DrawText: redrawn");
    EXPECT_EQ(lines[first + 6], "event MapRedrawn");
    EXPECT_EQ(lines[first + 7], "HostStation.Admit get()");
}

TEST_P(ComHostFormsTest, AnEventDuringAHandlersCallWaitsForThatHandler)
{
    // While the first beacon's handler reads the call sign, the host raises the next beacon.
    writeScript("during\tCallsign\tbeacon\tTEST2\tTEST2>APRS,RLY2*:\t0\n"
                "beacon\tTEST1\tTEST1>APRS,RLY1*:\t0\n");
    ComHostApplication host;
    Recorder events(host.eventDeferral());
    host.connectEvents(&events);
    host.BeaconNotify(true);
    ASSERT_TRUE(pumpUntil([&] { return events.seen.size() == 4; }, 10000));
    const std::vector<std::string> expected = {
        "beacon begins",
        "beacon TEST1 TEST1>APRS,RLY1*: 0",
        "beacon begins",
        "beacon TEST2 TEST2>APRS,RLY2*: 0",
    };
    EXPECT_EQ(events.seen, expected);
    host.connectEvents(nullptr);
}

TEST_P(ComHostFormsTest, AFailingCallInAHandlerEndsTheRunAndNothingAfterItIsHandled)
{
    // The second beacon comes while the first one's failing read is under way.
    writeScript("during\tCallsign\tbeacon\tTEST2\tTEST2>APRS,RLY2*:\t0\n"
                "fail\tCallsign\n"
                "beacon\tTEST1\tTEST1>APRS,RLY1*:\t0\n"
                "closing\n");
    ComHostApplication host;
    Recorder events(host.eventDeferral());
    host.connectEvents(&events);
    host.BeaconNotify(true);
    int quitCode = -1;
    ASSERT_TRUE(pumpUntil([] { return false; }, 10000, &quitCode));
    EXPECT_EQ(quitCode, 1);
    const std::string text = failureOf([&] { host.rethrowEventFailure(); });
    EXPECT_EQ(
        text.rfind("HostStation.Callsign: Callsign refused on request [UIView32 double] ", 0), 0u)
        << text;
    EXPECT_NE(text.find("(0x80004005)"), std::string::npos) << text;
    // Once: a failure is not thrown again.
    EXPECT_NO_THROW(host.rethrowEventFailure());
    EXPECT_EQ(events.seen, std::vector<std::string> { "beacon begins" });
    // The closing the host raised after it reaches no handler either.
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(events.seen.size(), 1u);
    host.connectEvents(nullptr);
    const auto lines = recordLines(record);
    EXPECT_LT(position(lines, "event NotifyBeaconData TEST2"), lines.size());
}

TEST_P(ComHostFormsTest, AFailingCallRaisesHostCallFailedNamingIt)
{
    const struct {
        const char* failing;
        std::function<void(ComHostApplication&)> call;
        std::string begins;
    } cases[] = {
        { "DrawText",
            [](ComHostApplication& host) {
                host.Map().DrawText("A", 1.0f, 2.0f, kHostRed, "", 0, false, false, false, false);
            },
            "HostMap.DrawText: DrawText refused on request [UIView32 double] " },
        { "ShowMap", [](ComHostApplication& host) { host.ShowMap(); },
            "HostApplication.ShowMap: ShowMap refused on request [UIView32 double] " },
        { "BeaconNotify", [](ComHostApplication& host) { host.BeaconNotify(true); },
            "HostApplication.BeaconNotify: BeaconNotify refused on request [UIView32 double] " },
        { "create", [](ComHostApplication&) {}, "HostApplication (creating the host's object): " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        ASSERT_TRUE(waitForHostDoubleServerEnd(10000));
        fail(c.failing);
        const std::string text = failureOf([&] {
            ComHostApplication host;
            c.call(host);
        });
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
        EXPECT_NE(text.find("0x80004005"), std::string::npos) << text;
    }
}

// A commander shares the application with the add-on only when the double runs on its own.
class ComHostCommanderTest : public ComHostFormsTest { };

TEST_P(ComHostCommanderTest, ATestBesideTheAddOnCommandsTheDouble)
{
    ComHostApplication host;
    Recorder events(host.eventDeferral());
    host.connectEvents(&events);
    host.Map().connectEvents(&events);
    host.BeaconNotify(true);
    {
        // The test's own client of the running double: the same application.
        HostDoubleCommander commander;
        ASSERT_TRUE(commander.ok());
        EXPECT_TRUE(commander.command("beacon\tTEST7\tTEST7>APRS,RLY7*:\t0"));
        EXPECT_TRUE(commander.command("during\tDrawLine\tredrawn"));
        EXPECT_FALSE(commander.command("no such command"));
    }
    ASSERT_TRUE(pumpUntil([&] { return events.seen.size() == 2; }, 10000));
    host.Map().DrawLine(1.0f, 2.0f, 3.0f, 4.0f, kHostGreen, kSolidLine);
    ASSERT_TRUE(pumpUntil([&] { return events.seen.size() == 3; }, 10000));
    const std::vector<std::string> expected = {
        "beacon begins",
        "beacon TEST7 TEST7>APRS,RLY7*: 0",
        "map redrawn",
    };
    EXPECT_EQ(events.seen, expected);
    host.Map().connectEvents(nullptr);
    host.connectEvents(nullptr);
}

std::string formParameterName(const ::testing::TestParamInfo<HostDoubleForm>& info)
{
    return info.param == HostDoubleForm::InProcess ? "InProcess" : "OutOfProcess";
}

INSTANTIATE_TEST_SUITE_P(BothForms, ComHostFormsTest,
    ::testing::Values(HostDoubleForm::InProcess, HostDoubleForm::OutOfProcess), formParameterName);
INSTANTIATE_TEST_SUITE_P(
    OutOfProcess, ComHostCommanderTest, ::testing::Values(HostDoubleForm::OutOfProcess));
