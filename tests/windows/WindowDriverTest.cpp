// rwatch.exe driven from outside as a user drives it, against the host double: its window's
// controls where they belong at two DPIs, the list as the platform sorts it, the buttons, the
// boxes, the plot's calls through the double, saving at every way out, and the failures.
#include "feeds/CaptureDecoder.h"
#include "standin/HostHeader.h"
#include "tests/windows/support/DoubleRegistration.h"
#include "tests/windows/support/HostDoubleControl.h"
#include "tests/windows/support/RunFolder.h"
#include "tests/windows/support/WindowRun.h"
#include "windows/Form1ControlIds.h"
#include "windows/Form1View.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Every run starts with no filter of the list remembered.
void forgetListFilter()
{
    // The result is not looked at: a key that is already gone, as after an earlier call, is as
    // good as one just deleted. The key's values go with it, and the chosen filter is one of the
    // things that outlast a run.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\rwatch\\history");
}

class WindowDriverTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so no test starts rwatch.exe
    // against a double that was not registered.
    void SetUp() override
    {
        // registerHostDouble reports by text: empty means success, and anything else is printed by
        // the assertion as the reason.
        ASSERT_EQ(registerHostDouble(HostDoubleForm::InProcess), "");
        // The DPI setting and the remembered filter are not undone when rwatch.exe ends, so both
        // are put back before every test. Otherwise a test that stopped halfway could change the
        // places or the rows the next one sees.
        setDpi(96);
        forgetListFilter();
    }
};

// What crosses to the host: against the double in rwatch's process and in its own, as the real
// host is.
class WindowHostFormTest : public ::testing::TestWithParam<HostDoubleForm> {
protected:
    void SetUp() override
    {
        // GetParam is InProcess or OutOfProcess, from the instantiation further down. The rest of
        // the set-up matches WindowDriverTest, so a difference between the two results comes from
        // the form alone.
        ASSERT_EQ(registerHostDouble(GetParam()), "");
        setDpi(96);
        forgetListFilter();
    }
};

// A fresh run of rwatch.exe whose window is shown.
struct ShownRun {
    // The order matters: prepare puts the list file in the folder while the arguments for run are
    // being evaluated, so it is on disk before the process starts and loads it. A caller that
    // needs other files there first, such as STNPOS.OUT, makes the folder itself and passes it in.
    // Fatal assertions cannot be used in a constructor, so each test checks window itself.
    explicit ShownRun(const WindowRun::Options& options, const std::string& listFile = "",
        const std::string& folder = makeRunFolder())
        : folder(folder)
        , run(prepare(folder, listFile), options)
    {
        window = run.waitForWindow();
    }
    // Returns the folder it was given, only so that it can stand in run's initializer and do its
    // writing before the process starts.
    static std::string prepare(const std::string& folder, const std::string& listFile)
    {
        // An empty listFile means that no file is written, not that an empty one is. A folder that
        // already holds a list, or something else by that name, is left as the test made it.
        if (!listFile.empty())
            writeFile(folder, "rwatch.lst", listFile);
        return folder;
    }
    // Members are initialised in the order they are declared, so folder and run must stay in this
    // order, with window last: it is filled in once run exists.
    std::string folder;
    WindowRun run;
    // Null when no window was shown. Tests assert on it before they touch a control and print the
    // program's errors if it is null.
    HWND window = nullptr;
};

// Positions are degrees and minutes run together with a hemisphere letter. In whole minutes, which
// is what the drawing calls carry, 5230.00N is 52 * 60 + 30 = 3150 and 00115.00W is -(1 * 60 + 15)
// = -75. RLY1 comes to -120, 3060 and GATE9 to 30, 3000. No line for XYZ is given, which the plot
// test relies on.
const std::string kPositions = "1|TEST1|20241223|120000|5230.00N|00115.00W|/>|home|0|0\r\n"
                               "1|RLY1|20241223|120000|5100.00N|00200.00W|/#|digi|0|0\r\n"
                               "1|GATE9|20241223|120000|5000.00N|00030.00E|/&|gate|0|0\r\n";

// The six calls that one plot of TEST1 makes: clear, the station's name, then a line and a name
// for each relay that has a position. Longitude comes before latitude, with west negative. Both
// lines start at the station (-75, 3150) and not at the relay before. The gate is looked up as
// GATE9 in the position file but drawn with the colon it has in the list. The texts are compared
// whole, so the argument types and the optional arguments count too.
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
    CaptureDecoder decoder;
    decoder.feed(capture);
    decoder.finish();
    std::string script;
    while (decoder.hasPacket()) {
        const HeardPacket packet = decoder.takePacket();
        const Tnc2Split split = splitTnc2Line(packet.tnc2);
        // split.mark is an index into the line, and the call sign is what stands before it, so the
        // index serves as the length.
        const std::string callsign = packet.tnc2.substr(0, split.mark);
        // One script line: the word beacon, the call sign, the header as the host would give it
        // and the admit flag, parted by tabs. The flag is written as COM writes a Boolean, -1 for
        // true and 0 for false.
        script += "beacon\t" + callsign + "\t"
            + hostHeader(packet.tnc2, split, packet.path, packet.port) + "\t"
            + (callsign == "TEST5" ? "-1" : "0") + "\n";
    }
    return script;
}

std::wstring wideText(const std::string& text)
{
    // Each char is widened by its value, with no code page in between, so this suits ASCII text
    // only. Where char is signed, the byte 0xC9 would become 0xFFC9 and not the letter it stands
    // for in Windows-1252.
    return std::wstring(text.begin(), text.end());
}

// A place of the window's table: twips, and the pixels they give at 96 dpi.
struct Expected {
    int id;
    const char* name;
    int left, top, width, height; // twips
    // Written out rather than computed, so that at 96 dpi the test does not lean on its own
    // scaled(). A pixel is 15 twips there: List1's width of 11055 gives 737 and its height of 5715
    // gives 381.
    int left96, top96, width96, height96;
};

// Places are those placeOf reports, which for the legend labels and status do not count from the
// window's corner: Home and status are both at 0, 0. Home ends at twip 1815 while digied starts at
// 1800, so at 96 dpi they share one pixel column, which the painting test has to allow for.
const Expected kPlaces[] = {
    { form1::kList1, "List1", 120, 120, 11055, 5715, 8, 8, 737, 381 },
    { form1::kApplicationDir, "applicationDir", 720, 4800, 4815, 255, 48, 320, 321, 17 },
    { form1::kLabel1, "Label1", 120, 5880, 10935, 255, 8, 392, 729, 17 },
    { form1::kPicture2, "Picture2", 120, 6120, 11055, 255, 8, 408, 737, 17 },
    { form1::kHome, "Home", 0, 0, 1815, 255, 0, 0, 121, 17 },
    { form1::kDigied, "digied", 1800, 0, 1815, 255, 120, 0, 121, 17 },
    { form1::kIGated, "IGated", 3960, 0, 2295, 255, 264, 0, 153, 17 },
    { form1::kCommand1, "Command1", 120, 6480, 2055, 375, 8, 432, 137, 25 },
    { form1::kCheck1, "Check1", 2520, 6480, 1935, 255, 168, 432, 129, 17 },
    { form1::kCommand3, "Command3", 6840, 6480, 2175, 375, 456, 432, 145, 25 },
    { form1::kCommand2, "Command2", 9120, 6480, 2055, 375, 608, 432, 137, 25 },
    { form1::kPicture1, "Picture1", 0, 7020, 11340, 255, 0, 468, 756, 17 },
    { form1::kStatus, "status", 0, 0, 11175, 255, 0, 0, 745, 17 },
};

// twips at dpi, to the nearest pixel (an inch is 1440 twips).
int scaled(int twips, int dpi)
{
    // Adding 720, half of 1440, before the integer division rounds to the nearest pixel, with
    // halves going up. 255 twips at 144 dpi are 25.5 pixels: (36720 + 720) / 1440 = 26. At 120 dpi
    // they are 21.25, which gives 21. This holds for values that are not negative, as all in the
    // table are.
    return (twips * dpi + 720) / 1440;
}

} // namespace

TEST_F(WindowDriverTest, EveryControlSitsWhereItsTwipsSayAtTheWindowsDpi)
{
    // A fresh process for each DPI, since the setting has to be in place before rwatch.exe starts.
    for (const int dpi : { 96, 120, 144 }) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        setDpi(dpi);
        ShownRun shown({});
        // Put back as soon as the window is up and before the assertion below, which may leave the
        // test. The running window is still expected to keep the DPI it started with.
        setDpi(96);
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();

        // The client area as designed; a screen too small for it (the null driver's is 1024 x 768)
        // keeps the window within it, and the status strip docks to what there is.
        RECT client {};
        GetClientRect(shown.window, &client);
        // The 40 pixels leave room for the window's frame. On a screen 1024 wide, 96 dpi needs 756
        // + 40 and 120 dpi needs 945 + 40, so both fit, while 144 dpi needs 1134 + 40 and does
        // not.
        const bool fits = scaled(11340, dpi) + 40 < GetSystemMetrics(SM_CXSCREEN);
        if (fits) {
            EXPECT_EQ(client.right, scaled(11340, dpi));
            // 7275 twips is the bottom of Picture1, 7020 + 255, so the designed client area ends
            // exactly where the status strip does.
            EXPECT_EQ(client.bottom, scaled(7275, dpi));
        } else {
            EXPECT_LE(client.right, scaled(11340, dpi));
            EXPECT_LE(client.bottom, scaled(7275, dpi));
        }
        std::printf("client area at %d dpi: %ld x %ld (designed %d x %d)\n", dpi, client.right,
            client.bottom, scaled(11340, dpi), scaled(7275, dpi));
        for (const Expected& place : kPlaces) {
            SCOPED_TRACE(place.name);
            const RECT rect = shown.run.placeOf(place.id);
            // At 96 dpi the literal pixels are used and at the others the scaled twips, so a
            // mistake in scaled() cannot hide a wrong place at 96.
            const int left = dpi == 96 ? place.left96 : scaled(place.left, dpi);
            int top = dpi == 96 ? place.top96 : scaled(place.top, dpi);
            int width = dpi == 96 ? place.width96 : scaled(place.width, dpi);
            const int height = dpi == 96 ? place.height96 : scaled(place.height, dpi);
            // Only the strip follows the smaller client area. The other controls keep their
            // designed places even if they end beyond the window's edge, and status keeps its own
            // because it is not measured from the window.
            if (place.id == form1::kPicture1 && !fits) {
                top = client.bottom - height;
                width = client.right;
            }
            EXPECT_EQ(rect.left, left);
            EXPECT_EQ(rect.top, top);
            EXPECT_EQ(rect.right - rect.left, width);
            EXPECT_EQ(rect.bottom - rect.top, height);
            std::printf("  %-14s expected %4d %4d %4d %4d  measured %4ld %4ld %4ld %4ld\n",
                place.name, left, top, width, height, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
        }
        shown.run.chooseMenu(form1::kMenuFileExit);
        // An exit code of 0 is part of each check: later tests show that a run which failed ends
        // with 1 although its window had worked.
        EXPECT_EQ(shown.run.waitForExit(), 0u);
    }
}

TEST_F(WindowDriverTest, CaptionsMenuAndStartState)
{
    ShownRun shown({});
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    EXPECT_EQ(WindowRun::textOf(shown.window), L"Relaywatch?");
    const struct {
        int id;
        const wchar_t* text;
    } captions[] = {
        { form1::kLabel1,
            L"Identifies digis and IGates which have been used to transport data across the "
            L"APRS Network for specific stations." },
        { form1::kHome, L"Station" },
        { form1::kDigied, L"Digied" },
        { form1::kIGated, L"IGated" },
        { form1::kCommand1, L"Display On UI-View32" },
        { form1::kCheck1, L"Log Packet Headers" },
        { form1::kCommand3, L"Delete All" },
        { form1::kCommand2, L"Delete" },
        { form1::kStatus, L"" },
    };
    for (const auto& caption : captions)
        EXPECT_EQ(WindowRun::textOf(run.control(caption.id)), caption.text);
    // The application folder, held hidden.
    EXPECT_FALSE(IsWindowVisible(run.control(form1::kApplicationDir)));
    wchar_t folder[MAX_PATH];
    // The folder may be given relative to the current one, while the box holds a full path, so it
    // is made absolute first. The comparison then ignores letter case, as Windows does in paths.
    GetFullPathNameW(wideText(shown.folder).c_str(), MAX_PATH, folder, nullptr);
    EXPECT_EQ(lstrcmpiW(WindowRun::textOf(run.control(form1::kApplicationDir)).c_str(), folder), 0)
        << WindowRun::textOf(run.control(form1::kApplicationDir)).size();

    // No list file: an empty list, the three buttons disabled, Check1 clear.
    EXPECT_TRUE(run.rows().empty());
    // Delete All is disabled too: all three buttons depend on a selected row and not on whether
    // the list has rows.
    for (int id : { form1::kCommand1, form1::kCommand2, form1::kCommand3 })
        EXPECT_FALSE(IsWindowEnabled(run.control(id))) << id;
    EXPECT_EQ(SendMessageW(run.control(form1::kCheck1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The list: sorted, single selection, tabs as column jumps.
    const LONG listStyle = GetWindowLongW(run.control(form1::kList1), GWL_STYLE);
    EXPECT_TRUE(listStyle & LBS_SORT);
    EXPECT_TRUE(listStyle & LBS_USETABSTOPS);
    // A list box with neither of these styles lets one row be selected at a time, which is what
    // LB_GETCURSEL-style row numbers need.
    EXPECT_FALSE(listStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    // The frame: resizable, minimise and maximise boxes, system menu.
    const LONG style = GetWindowLongW(shown.window, GWL_STYLE);
    for (LONG part : { WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_SYSMENU })
        EXPECT_TRUE(style & part) << part;

    // The menu's letters: Alt+A chooses About; Alt+F opens File, where X chooses Exit (below).
    run.pressAltKey('A');
    // About: the title, the version between "V" and " By", OK only, no icon.
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr);
    const BoxSeen about = WindowRun::readBox(box);
    EXPECT_EQ(about.title, L"Relaywatch?");
    EXPECT_EQ(about.text, L"Relaywatch? V1.0.0 By Orrinfold");
    EXPECT_EQ(about.buttons, std::vector<int> { IDOK });
    EXPECT_FALSE(about.hasIcon);
    WindowRun::answerBox(box, IDOK);
    // The box belongs to another process, so its closing is waited for. While it stood open it
    // would also keep the keyboard from the main window, which the File menu below needs.
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }));

    // Resizing moves nothing but the status strip, which keeps its height along the bottom.
    const RECT listBefore = run.placeOf(form1::kList1);
    // SWP_NOMOVE makes the two zeros count for nothing. 1000 x 700 is the outer size, frame and
    // menu included, which is why the strip is compared with the client area read afterwards and
    // not with these numbers.
    SetWindowPos(shown.window, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    RECT client {};
    // The layout is done in rwatch's process, so both rectangles are read again on each try until
    // they agree.
    ASSERT_TRUE(waitUntil([&] {
        GetClientRect(shown.window, &client);
        const RECT strip = run.placeOf(form1::kPicture1);
        return strip.bottom == client.bottom && strip.right == client.right;
    }));
    const RECT strip = run.placeOf(form1::kPicture1);
    EXPECT_EQ(strip.left, 0);
    // Still 255 twips at 96 dpi: docking changes the strip's place and width but not its height.
    EXPECT_EQ(strip.bottom - strip.top, 17);
    EXPECT_EQ(strip.right, client.right);
    const RECT listAfter = run.placeOf(form1::kList1);
    EXPECT_TRUE(EqualRect(&listBefore, &listAfter));
    const RECT command2 = run.placeOf(form1::kCommand2);
    // The left and top from the table of places, so a button near the right edge is shown not to
    // follow that edge.
    EXPECT_EQ(command2.left, 608);
    EXPECT_EQ(command2.top, 432);

    run.pressAltKey('F');
    // X goes to the File menu once it is open, however long opening it takes.
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    run.pressMenuKey('X');
    EXPECT_EQ(run.waitForExit(), 0u);
}

TEST_F(WindowDriverTest, TabWalksListButtonsAndCheckBoxSkippingDisabledButtons)
{
    // A line of the list file is the call sign filled up with spaces to twelve characters, a tab,
    // and the relays with a comma after each. N0CALL therefore has six spaces after it. A row of
    // the list box is the same text without the line end.
    ShownRun shown({}, "N0CALL      \tRLY1,\r\n");
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    HWND list = run.control(form1::kList1);
    // The keys below go to whatever has the focus, so the walk starts only once the list has it.
    ASSERT_TRUE(waitUntil([&] { return run.focus() == list; }));
    EXPECT_EQ(WindowRun::textOf(run.control(form1::kStatus)), L"Loaded 1 Entries");

    // Nothing selected: the buttons are disabled and skipped.
    run.pressKey(VK_TAB);
    EXPECT_TRUE(waitUntil([&] { return run.focus() == run.control(form1::kCheck1); }));
    run.pressKey(VK_TAB);
    EXPECT_TRUE(waitUntil([&] { return run.focus() == list; }));

    // A selected row enables them, in the focus order List1, Command1, Command2, Command3, Check1.
    run.clickRow(0);
    // The click is handled in the other process. A Tab pressed before the buttons are enabled
    // would pass over them and land on Check1.
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand3)) != 0; }));
    // The walk ends on List1 again, which closes the ring and sets the starting point for the two
    // Tabs that reach Command2 below.
    for (int id :
        { form1::kCommand1, form1::kCommand2, form1::kCommand3, form1::kCheck1, form1::kList1 }) {
        run.pressKey(VK_TAB);
        EXPECT_TRUE(waitUntil([&] { return run.focus() == run.control(id); })) << id;
    }
    // Delete by keyboard: the last row goes, its button is disabled, and the focus goes back
    // to the list rather than nowhere.
    run.pressKey(VK_TAB);
    run.pressKey(VK_TAB);
    ASSERT_TRUE(waitUntil([&] { return run.focus() == run.control(form1::kCommand2); }));
    // Space presses the button that has the focus, so Delete is reached here without the mouse.
    run.pressKey(VK_SPACE);
    EXPECT_TRUE(waitUntil([&] { return run.rows().empty(); }));
    EXPECT_TRUE(waitUntil([&] { return run.focus() == list; }));
    EXPECT_FALSE(IsWindowEnabled(run.control(form1::kCommand2)));
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
}

TEST_F(WindowDriverTest, RowsAfterBeaconsAndATickInThePlatformsOrder)
{
    // In the rows expected below, the stars are gone, the qAR is not kept as a relay and GATE9:
    // keeps its colon. The station heard with no relay at all still gets a row, with nothing after
    // the tab.
    const std::string script = "beacon\tN0CALL-9\tN0CALL-9>APRS,RLY9*,qAR,GATE9:\t0\n"
                               "beacon\tN0CALL1\tN0CALL1>APRS,RLY1*\t0\n"
                               "beacon\tN0CALL-10\tN0CALL-10>APRS,RLY2*,RLY3*\t0\n"
                               "beacon\tn0call-5\tn0call-5>APRS\t0\n";
    ShownRun shown({ script, "", 150 }, "ZED1        \tRLYZ,\r\n");
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    // The list file's row at once; the beacons' rows at the next tick.
    EXPECT_EQ(run.rows(), std::vector<std::string> { "ZED1        \tRLYZ," });
    // One row from the list file and one from each of the four beacons. The number is printed on
    // failure to tell a late tick from a lost beacon.
    ASSERT_TRUE(waitUntil([&] { return run.rows().size() == 5; })) << run.rows().size();
    // The platform's word sort: hyphens count for nothing, letter case neither, a space comes
    // before a digit.
    const std::vector<std::string> expected = {
        "N0CALL1     \tRLY1,",
        "N0CALL-10   \tRLY2,RLY3,",
        "n0call-5    \t",
        "N0CALL-9    \tRLY9,GATE9:,",
        "ZED1        \tRLYZ,",
    };
    EXPECT_EQ(run.rows(), expected);
    // Nothing selected after the refresh: the buttons stay disabled.
    EXPECT_EQ(run.selectedRow(), -1);
    EXPECT_FALSE(IsWindowEnabled(run.control(form1::kCommand1)));
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
}

TEST_P(WindowHostFormTest, BeaconsFromTheDoubleGiveTheStandInsListFile)
{
    const std::string capture = testDataFile("app/e2e-capture.tnc2");
    // testDataFile gives this text for a file it does not find. Without the check the text itself
    // would be decoded as a capture.
    ASSERT_NE(capture, "(missing)");
    // The script's closing line makes the double announce the host's end, so the program saves and
    // leaves without being told to by the test.
    ShownRun shown({ captureAsBeacons(capture) + "closing\n" }, "OLD1        \tRLYX,\r\n");
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    EXPECT_EQ(shown.run.waitForExit(30000), 0u) << shown.run.errors();
    EXPECT_EQ(readFile(shown.folder + "\\rwatch.lst"), testDataFile("app/e2e-expected.lst"));
    const auto record = shown.run.record();
    // Each beacon is read once: Admit, Header, Callsign.
    const std::size_t first = lineIndex(record, "event NotifyBeaconData TEST1");
    // lineIndex gives the record's size when the line is absent, so this one comparison covers
    // both a beacon that was never announced and a record that stops too soon. It also keeps the
    // reads below within the vector.
    ASSERT_LT(first + 4, record.size());
    EXPECT_EQ(record[first + 1], "HostStation.Admit get()");
    EXPECT_EQ(record[first + 2], "HostStation.Header get()");
    EXPECT_EQ(record[first + 3], "HostStation.Callsign get()");
    // The station object is let go right after the three reads, before any other call to the host.
    // Other tests count these lines to know how many beacons have been dealt with.
    EXPECT_EQ(record[first + 4], "released HostStation");
    // "Log Packet Headers" is off at start.
    EXPECT_EQ(readFile(shown.folder + "\\rwatch.log"), "(missing)");
}

TEST_F(WindowDriverTest, SelectionEnablesTheButtonsDeleteAndDeleteAllAskedNoThenYes)
{
    const std::string list = "AAA1        \tRLY1,\r\n"
                             "BBB2        \tRLY2,\r\n"
                             "CCC3        \tRLY3,\r\n";
    ShownRun shown({}, list);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    ASSERT_EQ(run.rows().size(), 3u);

    // Rows count from 0, so this is BBB2, with a neighbour on both sides: deleting it shows that
    // the right row goes and what becomes of the selection.
    run.clickRow(1);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand3)) != 0; }));
    EXPECT_EQ(run.selectedRow(), 1);
    EXPECT_TRUE(IsWindowEnabled(run.control(form1::kCommand1)));
    EXPECT_TRUE(IsWindowEnabled(run.control(form1::kCommand2)));

    // Delete asks nothing; the refresh keeps the position selected.
    run.press(form1::kCommand2);
    ASSERT_TRUE(waitUntil([&] { return run.rows().size() == 2; }));
    EXPECT_EQ(
        run.rows(), (std::vector<std::string> { "AAA1        \tRLY1,", "CCC3        \tRLY3," }));
    // The position stays and not the station: row 1 was BBB2 and is now CCC3, which moved up into
    // its place.
    EXPECT_EQ(run.selectedRow(), 1);

    // Delete All: Yes and No, the stop icon, No the default. No changes nothing.
    run.press(form1::kCommand3);
    HWND box = run.waitForBox();
    ASSERT_NE(box, nullptr);
    const BoxSeen asked = WindowRun::readBox(box);
    EXPECT_EQ(asked.title, L"Delete All");
    EXPECT_EQ(asked.text, L"Delete All?");
    EXPECT_EQ(asked.buttons, (std::vector<int> { IDYES, IDNO }));
    EXPECT_EQ(asked.defaultButton, IDNO);
    EXPECT_TRUE(asked.hasIcon);
    // Which icon it is another program cannot see; the style the box was made with is checked
    // below (MessageBoxStyleOfTheBoxes).
    WindowRun::answerBox(box, IDNO);
    // Waited for before Delete All is pressed again, so that the next waitForBox cannot pick up
    // this same box.
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(run.rows().size(), 2u);

    run.press(form1::kCommand3);
    box = run.waitForBox();
    ASSERT_NE(box, nullptr);
    WindowRun::answerBox(box, IDYES);
    ASSERT_TRUE(waitUntil([&] { return run.rows().empty(); }));
    // With no rows left nothing can be selected, so the buttons fall back to their state at the
    // start.
    EXPECT_FALSE(IsWindowEnabled(run.control(form1::kCommand1)));
    EXPECT_FALSE(IsWindowEnabled(run.control(form1::kCommand2)));
    EXPECT_FALSE(IsWindowEnabled(run.control(form1::kCommand3)));

    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
    // The file is there with no bytes in it. A file that did not exist would be read as
    // "(missing)", so this also shows that an empty list is saved.
    EXPECT_EQ(readFile(shown.folder + "\\rwatch.lst"), "");
}

TEST_F(WindowDriverTest, Check1LogsTheHeadersOfBeaconsThatComeWhileItIsTicked)
{
    // TEST9 comes while the box is clear. The waitfile line then holds the script until the test
    // creates go, and the three beacons after it arrive with the box ticked: one that came through
    // TCPIP, the first of TEST1 and a second of TEST1 by other relays.
    const std::string script = "beacon\tTEST9\tTEST9>APRS,RLY9*\t0\n"
                               "waitfile\tgo\n"
                               "beacon\tTEST3\tTEST3>APRS,TCPIP*,qAC,GATE5:\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY3*,qAR,GATE7:\t0\n"
                               "closing\n";
    ShownRun shown { WindowRun::Options(script) };
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    // TEST9 has to be finished with before the box is ticked, or its header might be logged and
    // the result would depend on timing.
    ASSERT_TRUE(waitUntil([&] { return countLines(run.record(), "released HostStation") == 1; }));
    run.press(form1::kCheck1);
    // The tick has to be in place before the script goes on, for the same reason from the other
    // side: the next beacon must find it set.
    ASSERT_TRUE(waitUntil([&] {
        return SendMessageW(run.control(form1::kCheck1), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }));
    run.go("go");
    EXPECT_EQ(run.waitForExit(), 0u) << run.errors();

    // Three beacons but two lines: the second of TEST1, a station listed by then, gives none. The
    // star that marks a used relay is gone from the logged header, so RLY1*,WIDE2-1 is written
    // RLY1,WIDE2-1.
    const std::vector<std::string> expected = {
        "|Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:|",
        "|Added|TEST1|TEST1>APRS,RLY1,WIDE2-1,qAR,GATE9:|",
    };
    std::vector<std::string> logged;
    const std::string log = readFile(shown.folder + "\\rwatch.log");
    for (std::size_t start = 0; start < log.size();) {
        const std::size_t end = log.find("\r\n", start);
        // Every line must end in CR LF, the last one too. A remainder without it fails here
        // instead of being taken for a line.
        ASSERT_NE(end, std::string::npos) << log;
        logged.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(logged.size(), expected.size()) << log;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // The first bar parts the time stamp from the rest. What follows can be compared exactly,
        // while the stamp differs from run to run and is checked only for its shape and year.
        const std::size_t bar = logged[i].find('|');
        ASSERT_NE(bar, std::string::npos);
        // The time stamp: a date with its whole year, a space, a time of day.
        const std::string stamp = logged[i].substr(0, bar);
        EXPECT_NE(stamp.find(' '), std::string::npos) << stamp;
        SYSTEMTIME now;
        GetLocalTime(&now);
        EXPECT_NE(stamp.find(std::to_string(now.wYear)), std::string::npos) << stamp;
        EXPECT_EQ(logged[i].substr(bar), expected[i]);
    }
}

TEST_P(WindowHostFormTest, DisplayDoubleClickAndMapEventsPlotWithTheExactCalls)
{
    const std::string folder = makeRunFolder();
    // Written before the program starts, into a folder made here, since ShownRun would otherwise
    // make one that the test cannot fill in time.
    writeFile(folder, "STNPOS.OUT", kPositions);
    const std::string script = "waitfile\tgo\nredrawn\n";
    // XYZ has no position in the file, so it adds no call to the plot and is named in the status
    // line instead.
    ShownRun shown({ script }, "TEST1       \tRLY1,GATE9:,XYZ,\r\n", folder);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;

    run.clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand1)) != 0; }));
    // The record already holds the calls made at the start, so the expected lines are counted from
    // here.
    const std::size_t before = run.record().size();
    run.press(form1::kCommand1);
    // Seven lines: ShowMap and the six calls of the plot. Each action waits for the one before to
    // be recorded in full, so that the double click makes fourteen and the redraw twenty-two: two
    // lines for the script and the event, and six calls.
    ASSERT_TRUE(waitUntil([&] { return run.record().size() >= before + 7; }));
    run.doubleClickRow(0);
    ASSERT_TRUE(waitUntil([&] { return run.record().size() >= before + 14; }));
    run.go("go");
    ASSERT_TRUE(waitUntil([&] { return run.record().size() >= before + 22; }));

    const auto record = run.record();
    std::vector<std::string> expected = { "HostApplication.ShowMap()" };
    expected.insert(expected.end(), kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.end());
    expected.push_back("HostApplication.ShowMap()");
    expected.insert(expected.end(), kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.end());
    expected.push_back("script goes on after go");
    // A redraw of the map brings the plot back without ShowMap: only the user's own request brings
    // the map up.
    expected.push_back("event MapRedrawn");
    expected.insert(expected.end(), kStationDigiAndGatePlot.begin(), kStationDigiAndGatePlot.end());
    // The whole rest of the record is compared, so one call too many fails as surely as one
    // missing.
    EXPECT_EQ(std::vector<std::string>(record.begin() + static_cast<long>(before), record.end()),
        expected);

    EXPECT_EQ(WindowRun::textOf(run.control(form1::kHome)), L"TEST1");
    // The counts come from the row and not from what was drawn: RLY1 and XYZ make two digis though
    // XYZ is not on the map, and the relay with the colon is the one IGate.
    EXPECT_EQ(WindowRun::textOf(run.control(form1::kDigied)), L"Used 2 Digi(s)");
    EXPECT_EQ(WindowRun::textOf(run.control(form1::kIGated)), L"Used 1 IGate(s)");
    EXPECT_EQ(WindowRun::textOf(run.control(form1::kStatus)), L"Position(s) Not found: XYZ ");
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
}

TEST_P(WindowHostFormTest, EveryWayOutSavesTheList)
{
    const std::string beacon = "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\n";
    // OLD1 comes from the file and TEST1 from the beacon, so a save that wrote only one of the two
    // sources would be noticed.
    const std::string saved = "OLD1        \tRLYX,\r\nTEST1       \tRLY1,GATE9:,\r\n";
    enum class Way { FileExit, CloseBox, HostClosing, SessionEnd };
    const struct {
        const char* name;
        Way way;
    } cases[] = {
        { "File > Exit", Way::FileExit },
        { "the close box", Way::CloseBox },
        { "UIView32IsClosing", Way::HostClosing },
        { "the session's end", Way::SessionEnd },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the host's own way out is started by the script. In the other cases it waits for a
        // file that is never made, so nothing but the action under test can end the run.
        const std::string script
            = beacon + (c.way == Way::HostClosing ? "closing\n" : "waitfile\tnever\n");
        ShownRun shown({ script }, "OLD1        \tRLYX,\r\n");
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();
        WindowRun& run = shown.run;
        // The beacon must have been read before the program is told to leave, or TEST1 could be
        // absent from the file for reasons of timing.
        ASSERT_TRUE(
            waitUntil([&] { return countLines(run.record(), "released HostStation") == 1; }));
        switch (c.way) {
        case Way::FileExit:
            run.chooseMenu(form1::kMenuFileExit);
            break;
        case Way::CloseBox:
            run.closeFromFrame();
            break;
        case Way::HostClosing:
            break;
        case Way::SessionEnd: {
            // Stays 0 if the message times out, so a window that does not answer fails the check
            // below instead of passing with a leftover value.
            DWORD_PTR answer = 0;
            SendMessageTimeoutW(shown.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                SMTO_ABORTIFHUNG, 10000, &answer);
            EXPECT_EQ(answer, TRUE);
            // TRUE says that the session really ends, after the question just answered. The limit
            // of 10 seconds keeps a hung program from blocking the test.
            SendMessageTimeoutW(shown.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                SMTO_ABORTIFHUNG, 10000, &answer);
            // The list is on disk when WM_ENDSESSION returns: the process may end right after.
            EXPECT_EQ(readFile(shown.folder + "\\rwatch.lst"), saved);
            break;
        }
        }
        EXPECT_EQ(run.waitForExit(), 0u) << run.errors();
        EXPECT_EQ(readFile(shown.folder + "\\rwatch.lst"), saved);
        // Written with beacons switched off, switched on again after; nothing asked.
        const auto record = run.record();
        const std::size_t off = lineIndex(record, "HostApplication.BeaconNotify put(&BOOL 0)");
        // Guards the read of the next line, and fails too when notification was never switched
        // off, as lineIndex then gives the size.
        ASSERT_LT(off + 1, record.size());
        // The very next line of the record, so no other call reaches the host between switching
        // its beacons off and on again.
        EXPECT_EQ(record[off + 1], "HostApplication.BeaconNotify put(&BOOL -1)");
        // The application object is the last thing let go, after every other use of the host.
        EXPECT_EQ(record.back(), "released HostApplication");
    }
}

TEST_F(WindowDriverTest, BytesAboveAsciiAreShownInTheCodePageAndSavedUnchanged)
{
    // Bytes are given as hex escapes, which run on for as long as hex digits follow. They end
    // properly here because L, T, a star or a comma comes next; a letter from A to F would be
    // taken into the escape.
    const std::string script
        = "beacon\tF\xC9LIX\tF\xC9LIX>APRS,R\xC9LAY\xA7*,qAR,G\xC5TE:\t0\nwaitfile\tgo\nclosing\n";
    ShownRun shown({ script, "", 100 });
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    ASSERT_TRUE(waitUntil([&] { return shown.run.rows().size() == 1; }));
    // Shown through the code page (Windows-1252 here): the same bytes come back.
    HWND list = shown.run.control(form1::kList1);
    wchar_t text[64] = {};
    // LB_GETTEXT takes no buffer size, so the buffer has to be large enough. This row has 12
    // characters of call sign, a tab and 13 of relays, well under 64. Windows carries the text
    // across the process border for this message.
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"F\u00C9LIX       \tR\u00C9LAY\u00A7,G\u00C5TE:,");
    shown.run.go("go");
    // The script's closing line follows once go exists, so the file read below is the one written
    // at the end of the run.
    EXPECT_EQ(shown.run.waitForExit(), 0u);
    EXPECT_EQ(
        readFile(shown.folder + "\\rwatch.lst"), "F\xC9LIX       \tR\xC9LAY\xA7,G\xC5TE:,\r\n");
}

TEST_F(WindowDriverTest, AnUnreadableListIsKeptAndTheRunSavesBesideIt)
{
    for (const bool folderInItsPlace : { false, true }) {
        SCOPED_TRACE(folderInItsPlace ? "a folder in its place" : "held open by another program");
        const std::string folder = makeRunFolder();
        const std::string list = folder + "\\rwatch.lst";
        HANDLE held = INVALID_HANDLE_VALUE;
        if (folderInItsPlace) {
            ASSERT_TRUE(CreateDirectoryA(list.c_str(), nullptr));
            // A file inside lets the test see that the folder was neither emptied nor replaced.
            writeFile(list, "inside", "kept");
        } else {
            writeFile(folder, "rwatch.lst", "OLD1        \tRLYX,\r\n");
            // Shared with no one.
            held = CreateFileA(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        // The empty list argument leaves the file or folder made above in place. One beacon gives
        // the run something to save.
        ShownRun shown({ "beacon\tTEST1\tTEST1>APRS,RLY1*\t0\nclosing\n" }, "", folder);
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();
        // The host closed in the ordinary way, yet the code is 1, because the station list could
        // not be read at the start.
        EXPECT_EQ(shown.run.waitForExit(), 1u) << shown.run.errors();
        EXPECT_NE(shown.run.errors().find("rwatch: cannot read the station list " + list + ": "),
            std::string::npos)
            << shown.run.errors();
        // Held until the program has ended, so that its save meets the same obstacle as its load.
        // It has to be closed before the file is read below, since a handle that shares with no
        // one shuts out this process as well.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (folderInItsPlace)
            EXPECT_EQ(readFile(list + "\\inside"), "kept");
        else
            EXPECT_EQ(readFile(list), "OLD1        \tRLYX,\r\n");
        // The run's stations went to a file of its own beside the list.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((list + ".unsaved-*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        // cFileName is a bare name, so the folder is put before it again. Only TEST1 is in the
        // file: what the old list held could not be read, and the program does not pretend
        // otherwise.
        EXPECT_EQ(readFile(folder + "\\" + found.cFileName), "TEST1       \tRLY1,\r\n");
    }
}

TEST_F(WindowDriverTest, AHandEditedListIsReadAsFarAsItGoesAndAnInterruptedSaveCleanedUp)
{
    const std::string folder = makeRunFolder();
    // Lone CR and LF line ends, a blank line, a call sign without relays or tab, relays without
    // their last comma, a third field; and what a save cut short left beside it.
    writeFile(
        folder, "rwatch.lst", "  AAA1  \tRLY1,RLY2\rBBB2\n\r\nCCC3        \tGATE9:,\tjunk\r\n");
    writeFile(folder, "rwatch.lst.saving", "half a li");
    ShownRun shown({ "closing\n" }, "", folder);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    EXPECT_EQ(shown.run.waitForExit(), 0u) << shown.run.errors();
    // AAA1 loses its outer spaces, is filled up to twelve characters and gains the last comma.
    // BBB2 gains its padding and its tab. CCC3 loses the third field. The blank line gives no row,
    // and each line now ends in CR LF.
    EXPECT_EQ(readFile(folder + "\\rwatch.lst"),
        "AAA1        \tRLY1,RLY2,\r\nBBB2        \t\r\nCCC3        \tGATE9:,\r\n");
    EXPECT_EQ(readFile(folder + "\\rwatch.lst.saving"), "(missing)");
    EXPECT_NE(shown.run.errors().find("rwatch.lst.saving, left by an interrupted save"),
        std::string::npos)
        << shown.run.errors();
}

TEST_P(WindowHostFormTest, FailingHostCallEndsTheProgramAndTheListIsSaved)
{
    const std::string beacons = "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\n"
                                "beacon\tTEST2\tTEST2>APRS,RLY2*,WIDE1-1:\t0\n";
    // TEST2's WIDE1-1 carries no star, so it was not used and does not appear among the relays.
    const std::string bothSaved = "OLD1        \tRLYX,\r\n"
                                  "TEST1       \tRLY1,GATE9:,\r\n"
                                  "TEST2       \tRLY2,\r\n";
    const struct {
        const char* name;
        std::string script;
        // Names a host member that refuses from the start, before the script runs. A fail line in
        // the script does the same from that point on.
        std::string failFromStart;
        bool select; // the user selects OLD1
        bool display; // and presses Display On UI-View32
        // The object and the member as the error text names them, parted by a dot.
        std::string member;
        // What rwatch.lst has to hold afterwards: every station taken in before the failure. The
        // call sign of TEST2 cannot be read in the second case, so that case saves only two rows,
        // while a failure during the save itself still leaves all three.
        std::string list;
    } cases[] = {
        { "a drawing call in a map event", beacons + "fail\tDrawText\nwaitfile\tgo\nredrawn\n", "",
            true, false, "HostMap.DrawText", bothSaved },
        { "reading a beacon's call sign",
            "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\nfail\tCallsign\n"
            "beacon\tTEST2\tTEST2>APRS,RLY2*,WIDE1-1:\t0\n",
            "", false, false, "HostStation.Callsign",
            "OLD1        \tRLYX,\r\nTEST1       \tRLY1,GATE9:,\r\n" },
        { "ShowMap the user asked for", "", "ShowMap", true, true, "HostApplication.ShowMap",
            "OLD1        \tRLYX,\r\n" },
        { "BeaconNotify while the list is saved", beacons + "fail\tBeaconNotify\nclosing\n", "",
            false, false, "HostApplication.BeaconNotify", bothSaved },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = makeRunFolder();
        // OLD1 gets a position of its own, so that a plot of it reaches the drawing of its name
        // and DrawText is really called.
        writeFile(folder, "STNPOS.OUT",
            kPositions + "1|OLD1|20241223|120000|5200.00N|00100.00W|/>|old|0|0\r\n");
        ShownRun shown({ c.script, c.failFromStart }, "OLD1        \tRLYX,\r\n", folder);
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();
        WindowRun& run = shown.run;
        if (c.select) {
            run.clickRow(0);
            ASSERT_TRUE(
                waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand1)) != 0; }));
        }
        if (c.display)
            run.press(form1::kCommand1);
        // This is the map event case. OLD1 is selected, so the redraw has something to draw, and
        // the call that then refuses comes from the host's event and not from a button.
        if (c.select && !c.display) {
            // The map event comes once both beacons are in.
            ASSERT_TRUE(
                waitUntil([&] { return countLines(run.record(), "released HostStation") == 2; }));
            run.go("go");
        }
        // The failure is told in a box, and the program ends once it is answered.
        HWND box = run.waitForBox(15000);
        ASSERT_NE(box, nullptr) << run.errors();
        const BoxSeen told = WindowRun::readBox(box);
        // For HostMap.DrawText this gives "HostMap.DrawText: DrawText refused on request": the
        // member as the program names it, then the double's own words, in which only the part
        // after the dot appears.
        const std::string refusal
            = c.member + ": " + c.member.substr(c.member.find('.') + 1) + " refused on request";
        EXPECT_NE(told.text.find(wideText(refusal)), std::wstring::npos);
        // The test does not lay down which button the box has. It presses the first one found, or
        // OK when none was read.
        WindowRun::answerBox(box, told.buttons.empty() ? IDOK : told.buttons.front());
        EXPECT_EQ(run.waitForExit(), 1u);
        EXPECT_NE(run.errors().find(refusal), std::string::npos) << run.errors();
        // E_FAIL, the general COM failure code, has to reach the error output along with the text.
        EXPECT_NE(run.errors().find("(0x80004005)"), std::string::npos) << run.errors();
        EXPECT_EQ(readFile(folder + "\\rwatch.lst"), c.list);
        // Every connection undone before the host's objects go.
        const auto record = run.record();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.back(), "released HostApplication");
        // Holds only if the line is there and is not the last: when absent, its index would be the
        // record's size. The program stops listening to events before it lets go of the host, even
        // on this path.
        EXPECT_LT(lineIndex(record, "Unadvise HostApplicationEvents"), record.size() - 1);
    }
}

// Every TEST_P of WindowHostFormTest runs once for each form. The function gives the name's last
// part, as in BothForms/WindowHostFormTest.EveryWayOutSavesTheList/InProcess; such names may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, WindowHostFormTest,
    ::testing::Values(HostDoubleForm::InProcess, HostDoubleForm::OutOfProcess),
    [](const ::testing::TestParamInfo<HostDoubleForm>& info) {
        return info.param == HostDoubleForm::InProcess ? "InProcess" : "OutOfProcess";
    });

TEST_F(WindowDriverTest, HostThatCannotBeCreatedLeavesTheListAlone)
{
    const std::string folder = makeRunFolder();
    writeFile(folder, "rwatch.lst", "OLD1        \tRLYX,\r\n");
    // WindowRun is used directly because no main window is expected, and ShownRun would wait for
    // one. The second option makes the double refuse to be created.
    WindowRun run(folder, { "", "create" });
    HWND box = run.waitForBox(20000);
    ASSERT_NE(box, nullptr) << run.errors();
    const BoxSeen told = WindowRun::readBox(box);
    EXPECT_EQ(told.title, L"Relaywatch?");
    EXPECT_NE(told.text.find(L"cannot start: HostApplication"), std::wstring::npos);
    WindowRun::answerBox(box, IDOK);
    EXPECT_EQ(run.waitForExit(), 1u);
    EXPECT_NE(run.errors().find("(0x80004005)"), std::string::npos) << run.errors();
    // Unlike a failure later in the run, this one saves nothing: the file is exactly as it was.
    EXPECT_EQ(readFile(folder + "\\rwatch.lst"), "OLD1        \tRLYX,\r\n");
}

namespace {

// The record's lines from the last map clearing on.
std::vector<std::string> lastDrawing(const std::vector<std::string>& record)
{
    // Starts at the size, so a record without any clearing gives an empty drawing and not all its
    // lines.
    std::size_t last = record.size();
    for (std::size_t i = 0; i < record.size(); ++i)
        if (record[i].rfind("HostMap.ClearDrawing(", 0) == 0)
            last = i;
    std::vector<std::string> drawing;
    for (std::size_t i = last; i < record.size(); ++i)
        if (record[i].rfind("HostMap.Draw", 0) == 0 || record[i].rfind("HostMap.Clear", 0) == 0)
            drawing.push_back(record[i]);
    return drawing;
}

// Opens List1's menu with the keyboard's menu key on the selected row and types letter there.
void chooseFromMenuKey(WindowRun& run, char letter)
{
    HWND list = run.control(form1::kList1);
    // The menu key goes to the window that has the focus. As in the helpers below, a fatal
    // assertion leaves only this function and marks the test failed; the test itself goes on.
    ASSERT_TRUE(waitUntil([&] { return run.focus() == list; }));
    run.pressKey(VK_APPS);
    // #32768 is the window class Windows gives to menus. A letter typed before the menu is open
    // would go to the list box instead.
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    run.pressMenuKey(letter);
}

// Right-clicks row and types letter on the menu that opens.
void chooseFromRightClick(WindowRun& run, int row, char letter)
{
    run.rightClickRow(row);
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    run.pressMenuKey(letter);
}

// Right-clicks List1 below its rows and types letter on the menu that opens.
void chooseOffTheRows(WindowRun& run, char letter)
{
    HWND list = run.control(form1::kList1);
    RECT client {};
    GetClientRect(list, &client);
    // 20 pixels from the left and 10 above the bottom edge, in the list box's own coordinates.
    // This lies below the rows as long as the list holds few of them, as it does in the tests that
    // use it.
    const LPARAM at = MAKELPARAM(20, client.bottom - 10);
    // Posted to the list box itself, so the real pointer need not be over it. The flag for the
    // right button is set while it is down and not when it comes up.
    PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(list, WM_RBUTTONUP, 0, at);
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    run.pressMenuKey(letter);
}

} // namespace

TEST_F(WindowDriverTest, ListMenuShowsSortableDetailsAndPlotsRelayCoverage)
{
    const std::string folder = makeRunFolder();
    writeFile(folder, "STNPOS.OUT", kPositions);
    // TEST1 is heard three times, each through RLY1, and once also through a gate. TEST2 comes
    // through the gate alone. TEST9 waits for go, to arrive while the details window is open.
    const std::string script = "beacon\tTEST1\tTEST1>APRS,RLY1* Port=1\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY1* Port=1\t0\n"
                               "beacon\tTEST1\tTEST1>APRS,RLY1*,qAR,GATE9:\t0\n"
                               "beacon\tTEST2\tTEST2>APRS,qAR,GATE9:\t0\n"
                               "waitfile\tgo\n"
                               "beacon\tTEST9\tTEST9>APRS,RLY9* Port=1\t0\n";
    // RLY1 is given a row of its own in the list file, so that one call sign is both a listed
    // station and a relay of another.
    ShownRun shown({ script, "", 150 }, "RLY1        \tWIDE1,\r\n", folder);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    ASSERT_TRUE(waitUntil([&] { return run.rows().size() == 3; })) << run.rows().size();

    // A right click selects the row under the pointer, and its menu's "Details…" opens them.
    chooseFromRightClick(run, 1, 'D'); // TEST1
    EXPECT_EQ(run.selectedRow(), 1);
    EXPECT_TRUE(IsWindowEnabled(run.control(form1::kCommand1)));
    HWND details = run.waitForWindowOfClass(form1::kDetailsClass);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(WindowRun::textOf(details), L"Details of TEST1");
    EXPECT_FALSE(IsWindowEnabled(shown.window)); // modal
    const std::wstring summary = WindowRun::textOf(GetDlgItem(details, form1::kDetailsSummary));
    EXPECT_EQ(summary.rfind(L"TEST1: 3 packet(s), first heard ", 0), 0u) << summary;
    EXPECT_NE(summary.find(L"; never heard direct."), std::wstring::npos) << summary;
    // TEST1 has relayed for no one, so the line about its work as a relay is hidden.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(details, form1::kDetailsRelaySummary)));
    HWND relays = GetDlgItem(details, form1::kDetailsRelays);
    EXPECT_EQ(run.listViewHeadings(relays),
        (std::vector<std::string> { "Relay", "Packets", "First heard (UTC)", "Last heard (UTC)",
            "Heard via", "Distance (km)" }));
    const auto rows = run.listViewRows(relays);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "GATE9:");
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][4], "Internet");
    EXPECT_EQ(rows[0][5], "303.5");
    EXPECT_EQ(rows[1][0], "RLY1");
    // One packet for the gate and three for RLY1. The third packet came in through the gate, so
    // RLY1 counts as heard both ways, and GATE9: by the internet only.
    EXPECT_EQ(rows[1][1], "3");
    EXPECT_EQ(rows[1][4], "RF and internet");
    EXPECT_EQ(rows[1][5], "174.6");
    for (const auto& row : rows)
        for (int time : { 2, 3 })
            EXPECT_EQ(row[time].size(), 19u) << row[time]; // yyyy-MM-dd HH:mm:ss

    // The host's beacons still reach the list while the details are open.
    ASSERT_TRUE(waitUntil([&] { return countLines(run.record(), "released HostStation") == 4; }));
    run.go("go");
    // A fifth station object read and let go shows that the modal window does not stop rwatch from
    // handling the host's events.
    EXPECT_TRUE(waitUntil([&] { return countLines(run.record(), "released HostStation") == 5; }));
    EXPECT_TRUE(IsWindow(details));

    // A click on a heading sorts by its column; again, the other way.
    const auto firstColumn = [&] {
        std::vector<std::string> names;
        for (const auto& row : run.listViewRows(relays))
            names.push_back(row[0]);
        return names;
    };
    const std::vector<std::string> nearFirst = { "RLY1", "GATE9:" };
    const std::vector<std::string> farFirst = { "GATE9:", "RLY1" };
    // Columns count from 0, so 5 is the distance: 174.6 km for RLY1 comes before 303.5 for GATE9:.
    // The first click on a column sorts upwards.
    WindowRun::clickListViewHeading(relays, 5);
    EXPECT_TRUE(waitUntil([&] { return firstColumn() == nearFirst; }));
    WindowRun::clickListViewHeading(relays, 5);
    EXPECT_TRUE(waitUntil([&] { return firstColumn() == farFirst; }));
    WindowRun::clickListViewHeading(relays, 1);
    EXPECT_TRUE(waitUntil([&] { return firstColumn() == farFirst; })); // 1 packet, then 3
    WindowRun::clickListViewHeading(relays, 1);
    EXPECT_TRUE(waitUntil([&] { return firstColumn() == nearFirst; }));

    // Escape closes them; the list has the keyboard again.
    run.pressKey(VK_ESCAPE);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(details); }));
    EXPECT_TRUE(IsWindowEnabled(shown.window));

    // The menu key on the selected row: "Relay coverage", its first relay (RLY1), drawn on the
    // host's map with the host's own calls.
    chooseFromMenuKey(run, 'C');
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    // The entry chosen before opened a menu of relays, and Enter takes its first entry.
    run.pressMenuKey(VK_RETURN);
    // Drawn from the relay outwards: RLY1's name first, then a line from its place to the station
    // and the station's name. TEST2 is absent because it never came through RLY1. Colours and
    // fonts are those of the ordinary plot.
    const std::vector<std::string> coverage = {
        "HostMap.ClearDrawing(&I4 5)",
        "HostMap.DrawText(&BSTR \"RLY1\", &R4 -120, &R4 3060, &I4 255, &VARIANT:BSTR \"ARIAL\", "
        "&VARIANT:I2 12, &VARIANT:BOOL -1, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)",
        "HostMap.DrawLine(&R4 -120, &R4 3060, &R4 -75, &R4 3150, &I4 65280, &I4 0)",
        "HostMap.DrawText(&BSTR \"TEST1\", &R4 -75, &R4 3150, &I4 65280, &VARIANT:BSTR \"\", "
        "&VARIANT:I2 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0, &VARIANT:BOOL 0)",
    };
    // The calls are recorded one by one, so the last drawing is read again until it is complete.
    EXPECT_TRUE(waitUntil([&] { return lastDrawing(run.record()) == coverage; }));
    for (const std::string& line : lastDrawing(run.record()))
        std::printf("  %s\n", line.c_str());
    EXPECT_NE(lineIndex(run.record(), "HostApplication.ShowMap()"), run.record().size());

    // A relay's own details: the station it carried, the furthest and the median distance; no
    // history of its own, so its row's relays without counts.
    chooseFromRightClick(run, 0, 'D'); // RLY1
    details = run.waitForWindowOfClass(form1::kDetailsClass);
    ASSERT_NE(details, nullptr);
    HWND relaySummary = GetDlgItem(details, form1::kDetailsRelaySummary);
    EXPECT_TRUE(IsWindowVisible(relaySummary));
    // With a single station carried, the furthest and the median distance are the same 174.6 km
    // that TEST1's details gave.
    EXPECT_EQ(WindowRun::textOf(relaySummary),
        L"As a relay: carried 1 station(s); furthest TEST1 at 174.6 km; median distance 174.6 "
        L"km.");
    EXPECT_EQ(WindowRun::textOf(GetDlgItem(details, form1::kDetailsSummary)),
        L"No history of RLY1: its relays as the list holds them.");
    // A row of the list holds only relay names, so every other column stays empty for a station
    // without history.
    EXPECT_EQ(run.listViewRows(GetDlgItem(details, form1::kDetailsRelays)),
        (std::vector<std::vector<std::string>> { { "WIDE1", "", "", "", "", "" } }));
    // Posted and not sent, so the test does not wait inside the click while the window closes.
    PostMessageW(GetDlgItem(details, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(details); }));

    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
    // This build keeps history for the run only, and says so once.
    const std::string notice = "relay history is kept for this run only";
    const std::string errors = run.errors();
    ASSERT_NE(errors.find(notice), std::string::npos) << errors;
    EXPECT_EQ(errors.find(notice, errors.find(notice) + 1), std::string::npos) << errors;
}

TEST_F(WindowDriverTest, FilterHidesRowsTheSaveKeepsThemAndTheChoiceIsRemembered)
{
    const std::string folder = makeRunFolder();
    const std::string script = "beacon\tTEST1\tTEST1>APRS,RLY1* Port=1\t0\n"
                               "beacon\tTEST2\tTEST2>APRS,qAR,GATE9:\t0\n"
                               "beacon\tTEST3\tTEST3>APRS Port=1\t0\n";
    // The filters below pick from these rows by index. OLD1 comes from the list file and has no
    // history; the other three are heard by radio through a relay, through a gate, and by radio
    // with no relay.
    const std::vector<std::string> every = {
        "OLD1        \tRLYX,",
        "TEST1       \tRLY1,",
        "TEST2       \tGATE9:,",
        "TEST3       \t",
    };
    const std::string saved = "OLD1        \tRLYX,\r\nTEST1       \tRLY1,\r\n"
                              "TEST2       \tGATE9:,\r\nTEST3       \t\r\n";
    {
        ShownRun shown({ script, "", 150 }, "OLD1        \tRLYX,\r\n", folder);
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();
        WindowRun& run = shown.run;
        ASSERT_TRUE(waitUntil([&] { return run.rows() == every; })) << run.rows().size();

        // One filter at a time; OLD1, without history, passes none. Choosing the ticked one
        // again shows every station.
        const struct {
            char letter;
            std::vector<std::string> shownRows;
        } filters[] = {
            { 'R', { every[1], every[3] } }, // heard direct is heard on the air too
            { 'I', { every[2] } },
            { 'H', { every[3] } },
        };
        for (const auto& filter : filters) {
            SCOPED_TRACE(filter.letter);
            // Row 0 is whatever station happens to be shown first. Each of these filters leaves at
            // least one row, so there is one to click when the same letter is chosen again.
            chooseFromRightClick(run, 0, filter.letter);
            EXPECT_TRUE(waitUntil([&] { return run.rows() == filter.shownRows; }))
                << run.rows().size();
            chooseFromRightClick(run, 0, filter.letter);
            EXPECT_TRUE(waitUntil([&] { return run.rows() == every; })) << run.rows().size();
        }
        // A filter from the keyboard (Shift+F10), left chosen: the ticks' saves and the last
        // one write every station, shown or hidden.
        run.clickRow(0);
        // Shift+F10 goes to the focused window, and Windows treats it as a request for the context
        // menu.
        ASSERT_TRUE(waitUntil([&] { return run.focus() == run.control(form1::kList1); }));
        run.pressShiftF10();
        ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
        run.pressMenuKey('I');
        ASSERT_TRUE(waitUntil([&] { return run.rows() == std::vector<std::string> { every[2] }; }));
        Sleep(400); // a few ticks with rows hidden
        // Read while the program is still running, so this is a save made on a tick and not the
        // one at the end.
        EXPECT_EQ(readFile(folder + "\\rwatch.lst"), saved);
        run.chooseMenu(form1::kMenuFileExit);
        EXPECT_EQ(run.waitForExit(), 0u);
        EXPECT_EQ(readFile(folder + "\\rwatch.lst"), saved);
    }
    {
        // Started again: the filter is still chosen. History lasted only for the run before, so
        // it admits no station now: every row is hidden and still saved.
        ShownRun shown({ "" }, "", folder);
        ASSERT_NE(shown.window, nullptr) << shown.run.errors();
        WindowRun& run = shown.run;
        EXPECT_TRUE(run.rows().empty()) << run.rows().size();
        // The status counts the stations loaded and not the rows shown, which are none.
        EXPECT_EQ(WindowRun::textOf(run.control(form1::kStatus)), L"Loaded 4 Entries");
        // Its menu with no row under the pointer: choosing the ticked filter unticks it.
        chooseOffTheRows(run, 'I');
        EXPECT_TRUE(waitUntil([&] { return run.rows() == every; })) << run.rows().size();
        run.chooseMenu(form1::kMenuFileExit);
        EXPECT_EQ(run.waitForExit(), 0u);
        EXPECT_EQ(readFile(folder + "\\rwatch.lst"), saved);
    }
}

TEST_F(WindowDriverTest, DeleteUnderAFilterDeletesTheStationShown)
{
    const std::string script = "beacon\tTEST1\tTEST1>APRS,RLY1* Port=1\t0\n"
                               "beacon\tTEST2\tTEST2>APRS,qAR,GATE9:\t0\n"
                               "beacon\tTEST3\tTEST3>APRS Port=1\t0\n";
    ShownRun shown({ script, "", 150 }, "OLD1        \tRLYX,\r\n");
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    ASSERT_TRUE(waitUntil([&] { return run.rows().size() == 4; })) << run.rows().size();
    // TEST3 alone shown, the last of the four: the list box's first row.
    chooseFromRightClick(run, 0, 'H');
    ASSERT_TRUE(
        waitUntil([&] { return run.rows() == std::vector<std::string> { "TEST3       \t" }; }));
    // TEST3 is row 0 in the box but the last of the four stations. Were the row number used on the
    // whole list, OLD1 would be deleted instead.
    run.clickRow(0);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand2)) != 0; }));
    run.press(form1::kCommand2);
    ASSERT_TRUE(waitUntil([&] { return run.rows().empty(); }));
    // Choosing the ticked filter again takes it off, and the hidden stations come back, TEST3 not
    // among them.
    chooseOffTheRows(run, 'H');
    const std::vector<std::string> left
        = { "OLD1        \tRLYX,", "TEST1       \tRLY1,", "TEST2       \tGATE9:," };
    EXPECT_TRUE(waitUntil([&] { return run.rows() == left; })) << run.rows().size();
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
    EXPECT_EQ(readFile(shown.folder + "\\rwatch.lst"),
        "OLD1        \tRLYX,\r\nTEST1       \tRLY1,\r\nTEST2       \tGATE9:,\r\n");
}

TEST(MessageBoxStyleOfTheBoxes, DeleteAllIsYesNoStopAndNoTheDefaultAboutIsOkAlone)
{
    AddonMessageBox deleteAll;
    deleteAll.buttons = AddonMessageBox::Buttons::YesNo;
    deleteAll.icon = AddonMessageBox::Icon::Stop;
    deleteAll.defaultAnswer = AddonMessageBox::Answer::No;
    // MB_YESNO is 4, MB_ICONSTOP 16 and MB_DEFBUTTON2 256, together 276. No is the second button,
    // hence the second as default.
    EXPECT_EQ(messageBoxStyle(deleteAll), 276u);
    // A box left at its defaults is the About box: OK alone, which is 0, and no icon.
    EXPECT_EQ(messageBoxStyle(AddonMessageBox {}), 0u);
    AddonMessageBox warning;
    warning.icon = AddonMessageBox::Icon::Warning;
    EXPECT_EQ(messageBoxStyle(warning), static_cast<UINT>(MB_OK | MB_ICONWARNING));
}

TEST(RwatchExecutable, CarriesItsIconAndVersionRecord)
{
    const std::string exe = programFolder() + "\\rwatch.exe";
    // One icon of 32 x 32 pixels in 16 colours.
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC group
        = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    ASSERT_NE(group, nullptr);
    const auto* directory
        = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
    ASSERT_NE(directory, nullptr);
    // GRPICONDIR: reserved, type, count; then 14-byte entries: width, height, colours, ...
    EXPECT_EQ(directory[4] | directory[5] << 8, 1);
    EXPECT_EQ(directory[6], 32);
    EXPECT_EQ(directory[7], 32);
    EXPECT_EQ(directory[8], 16);
    EXPECT_EQ(directory[12] | directory[13] << 8, 4); // bits per pixel
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA hands out pointers into this buffer and copies nothing, so it has to live
    // until the last text has been compared.
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, record.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one: 0x00010000 is 1.0. The
    // other half being 0 makes the whole version 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    const struct {
        const char* name;
        const char* value;
    } texts[] = {
        { "FileVersion", "1.00" },
        { "ProductVersion", "1.00" },
        { "ProductName", "Relaywatch?" },
        { "InternalName", "rwatch" },
        { "OriginalFilename", "rwatch.exe" },
    };
    for (const auto& text : texts) {
        char* value = nullptr;
        // The folder's name is the language and the code page in hex: 0409 is US English and 04E4
        // is 1252.
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + text.name;
        ASSERT_TRUE(
            VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << text.name;
        EXPECT_STREQ(value, text.value) << text.name;
    }
}

namespace {

// True when this runs with a real screen (an X server), where painted pixels can be read.
bool onScreen()
{
    // With no buffer the call returns the size it would need, and 0 when the variable is absent.
    // Being set is what counts, whatever its value.
    return GetEnvironmentVariableA("RELAYWATCH_SCREEN_TEST", nullptr, 0) > 0;
}

// Whether any pixel of the control's on-screen rectangle has colour; rightTrim pixels at its
// right edge are left out (where the next label overlaps it).
bool paintedWith(HWND control, COLORREF colour, LONG rightTrim = 0)
{
    RECT rect {};
    GetWindowRect(control, &rect);
    rect.right -= rightTrim;
    HDC screen = GetDC(nullptr);
    bool found = false;
    // Stops at the first match. The pixels come from the screen and not from the window, so
    // another window lying over the control would be read in its place. Only the exact colour
    // counts, not the blended edges of smoothed letters.
    for (LONG y = rect.top; y < rect.bottom && !found; ++y)
        for (LONG x = rect.left; x < rect.right && !found; ++x)
            found = GetPixel(screen, x, y) == colour;
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

// On a real screen (run under Xvfb by the test command): the legend as painted, and, for
// scripts/windows-screenshot.sh, a window worth a picture held open until it is taken.
TEST(WindowOnScreen, LegendLabelsArePaintedInTheirColoursOnBlack)
{
    if (!onScreen())
        GTEST_SKIP() << "needs a screen: RELAYWATCH_SCREEN_TEST=1 under an X server";
    // These tests have no fixture and register the double themselves, after the check for a
    // screen, so a skipped test leaves the registration alone.
    ASSERT_EQ(registerHostDouble(HostDoubleForm::InProcess), "");
    const std::string folder = makeRunFolder();
    writeFile(folder, "STNPOS.OUT", kPositions);
    const std::string list = "TEST1       \tRLY1,GATE9:,XYZ,\r\n"
                             "N0CALL-9    \tRLY9,WIDE2-1,GATE7:,\r\n"
                             "N0CALL-10   \tRLY2,RLY3,\r\n"
                             "N0CALL1     \tRLY1,\r\n";
    ShownRun shown({}, list, folder);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    // Moved to the screen's corner without changing its size, so that as much of it as possible is
    // on the screen and its pixels can be read.
    SetWindowPos(shown.window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The list is sorted, so the file's first line is the last row: N0CALL1, N0CALL-10, N0CALL-9,
    // TEST1.
    run.clickRow(3);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(run.control(form1::kCommand1)) != 0; }));
    run.press(form1::kCommand1);
    // The IGate label's new text shows that the plot has filled in the legend.
    ASSERT_TRUE(waitUntil(
        [&] { return WindowRun::textOf(run.control(form1::kIGated)) == L"Used 1 IGate(s)"; }));
    Sleep(500);

    const struct {
        int id;
        COLORREF colour;
    } legend[] = {
        { form1::kHome, RGB(0, 192, 0) },
        { form1::kDigied, RGB(255, 0, 0) },
        { form1::kIGated, RGB(255, 255, 0) },
    };
    for (const auto& label : legend) {
        SCOPED_TRACE(label.id);
        EXPECT_TRUE(waitUntil([&] { return paintedWith(run.control(label.id), label.colour); }));
        EXPECT_TRUE(paintedWith(run.control(label.id), RGB(0, 0, 0)));
        // No other legend's colour in it.
        for (const auto& other : legend) {
            if (other.id != label.id) {
                // Four pixels are left off at the right because digied starts one pixel before
                // Home ends, so its colour could show there.
                EXPECT_FALSE(paintedWith(run.control(label.id), other.colour, 4));
            }
        }
    }

    // The screenshot script takes its picture now.
    char ready[MAX_PATH] = {};
    if (GetEnvironmentVariableA("RELAYWATCH_SCREENSHOT_READY", ready, MAX_PATH)) {
        // Where the window is on the screen: left, top, width, height.
        RECT outer {};
        GetWindowRect(shown.window, &outer);
        // The unnamed stream is closed at the end of the statement, so the place is written out in
        // full before the wait begins.
        std::ofstream(ready) << outer.left << " " << outer.top << " " << outer.right - outer.left
                             << " " << outer.bottom - outer.top << "\n";
        char done[MAX_PATH] = {};
        GetEnvironmentVariableA("RELAYWATCH_SCREENSHOT_DONE", done, MAX_PATH);
        // Waits up to a minute for the other side to create the file. The result is not looked at,
        // so the test ends in the ordinary way even if no picture was taken.
        waitUntil([&] { return GetFileAttributesA(done) != INVALID_FILE_ATTRIBUTES; }, 60000);
    }
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
}

// On a real screen: a station's details as rwatch.exe shows them, for
// scripts/windows-screenshot.sh (details), held open until the picture is taken.
TEST(WindowOnScreen, DetailsOfAStationHeardThroughSeveralRelays)
{
    if (!onScreen())
        GTEST_SKIP() << "needs a screen: RELAYWATCH_SCREEN_TEST=1 under an X server";
    ASSERT_EQ(registerHostDouble(HostDoubleForm::InProcess), "");
    // No fixture does it here. A filter remembered from an earlier run could hide the rows counted
    // below.
    forgetListFilter();
    const std::string folder = makeRunFolder();
    // MTNTOP is heard but has no position here, so the details also show a relay that cannot be
    // placed.
    writeFile(folder, "STNPOS.OUT",
        kPositions
            + "1|DIGI1|20241223|120000|5203.60N|00120.40W|/#|digi|0|0\r\n"
              "1|DIGI5|20241223|120000|5220.40N|00122.20W|/#|digi|0|0\r\n"
              "1|DIGI6|20241223|120000|5204.80N|00136.00W|/#|digi|0|0\r\n"
              "1|IGATE3|20241223|120000|5200.00N|00120.40W|/&|gate|0|0\r\n");
    const struct {
        const char* path;
        int packets;
    } heard[] = {
        { "DIGI1*,WIDE2-1 Port=1", 14 },
        { "DIGI5*,WIDE2-1 Port=1", 6 },
        { "DIGI6*,WIDE2-1 Port=2", 3 },
        { "MTNTOP*,WIDE2-1 Port=1", 1 },
        { "DIGI1*,qAR,IGATE3:", 4 },
    };
    std::string script;
    // 14 + 6 + 3 + 1 + 4 makes 28 beacons, the number waited for below. Change the table and that
    // count has to change with it.
    for (const auto& h : heard)
        for (int i = 0; i < h.packets; ++i)
            script += std::string("beacon\tTEST1\tTEST1>APRS,") + h.path + "\t0\n";
    ShownRun shown({ script, "", 150 }, "N0CALL-9    \tRLY9,\r\n", folder);
    ASSERT_NE(shown.window, nullptr) << shown.run.errors();
    WindowRun& run = shown.run;
    SetWindowPos(shown.window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Every beacon in.
    ASSERT_TRUE(waitUntil([&] { return countLines(run.record(), "released HostStation") == 28; }));
    // The rows follow on a tick after the beacons are read, so they are waited for separately.
    // TEST1 sorts after N0CALL-9 and is row 1.
    ASSERT_TRUE(waitUntil([&] { return run.rows().size() == 2; }));
    run.rightClickRow(1); // TEST1
    ASSERT_NE(run.waitForWindowOfClass(L"#32768"), nullptr);
    run.pressMenuKey('D');
    HWND details = run.waitForWindowOfClass(form1::kDetailsClass);
    ASSERT_NE(details, nullptr);
    HWND relays = GetDlgItem(details, form1::kDetailsRelays);
    EXPECT_EQ(run.listViewRows(relays).size(), 5u);
    // Most packets first.
    WindowRun::clickListViewHeading(relays, 1);
    WindowRun::clickListViewHeading(relays, 1);
    EXPECT_TRUE(waitUntil([&] {
        const auto rows = run.listViewRows(relays);
        // DIGI1 appears in two of the paths, so its packets add up to 14 + 4 = 18.
        return !rows.empty() && rows[0][0] == "DIGI1" && rows[0][1] == "18";
    }));
    Sleep(500);

    char ready[MAX_PATH] = {};
    if (GetEnvironmentVariableA("RELAYWATCH_SCREENSHOT_READY", ready, MAX_PATH)) {
        RECT outer {};
        // The details window is measured here and not the main one, so the picture is of it alone.
        GetWindowRect(details, &outer);
        std::ofstream(ready) << outer.left << " " << outer.top << " " << outer.right - outer.left
                             << " " << outer.bottom - outer.top << "\n";
        char done[MAX_PATH] = {};
        GetEnvironmentVariableA("RELAYWATCH_SCREENSHOT_DONE", done, MAX_PATH);
        waitUntil([&] { return GetFileAttributesA(done) != INVALID_FILE_ATTRIBUTES; }, 60000);
    }
    PostMessageW(GetDlgItem(details, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(details); }));
    run.chooseMenu(form1::kMenuFileExit);
    EXPECT_EQ(run.waitForExit(), 0u);
}
