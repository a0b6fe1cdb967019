#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace relaywatch {

// What a message box of rwatch.exe shows.
struct BoxSeen {
    std::wstring title;
    std::wstring text;
    std::vector<int> buttons; // the ids of its buttons (IDOK, IDYES, IDNO, ...) in their order
    int defaultButton = 0; // the id of the default button
    bool hasIcon = false;
    HICON icon = nullptr;
};

// One run of rwatch.exe against the host double, driven from outside as a user does: a copy of
// rwatch.exe in a folder of its own (its application folder, holding rwatch.lst), started with
// the double's record and script files in that folder. Clicks, keys and menu commands are
// posted to its window; its controls are read with the wide-character calls.
class WindowRun {
public:
    struct Options {
        Options(std::string script = "", std::string fail = "", unsigned timer1Milliseconds = 0)
            : script(std::move(script))
            , fail(std::move(fail))
            , timer1Milliseconds(timer1Milliseconds)
        {
        }
        std::string script; // the double's script (DoubleScript.h)
        std::string fail; // members that fail from the start
        unsigned timer1Milliseconds; // Timer1's interval for the test; 0: the usual minute
    };

    // Copies rwatch.exe into folder and starts it.
    WindowRun(std::string folder, const Options& options);
    // Ends the program if it still runs.
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // Waits for the main window to be shown, at most timeoutMs; nullptr when it was not.
    HWND waitForWindow(unsigned timeoutMs = 20000);
    HWND window() const { return m_window; }
    // The control of the main window with id, also inside its strips.
    HWND control(int id) const;
    // The control's rectangle in its parent's client area.
    RECT placeOf(int id) const;
    static std::wstring textOf(HWND window);

    // List1's rows in display order, as the host code page's bytes.
    std::vector<std::string> rows() const;
    int selectedRow() const;
    // Posts a left click (or a double-click) at the middle of row index.
    void clickRow(int index);
    void doubleClickRow(int index);
    // Posts a right click (down, up) at the middle of row index, as a user's.
    void rightClickRow(int index);
    // Posts BM_CLICK to the control with id (a button or the check box).
    void press(int id);
    // Posts a key press (down and up) to the control that has the keyboard focus.
    void pressKey(WPARAM key);
    // Posts Shift+F10 to the control with the keyboard focus, Shift held in the program's
    // keyboard state (shared with it meanwhile) as a user's hand holds it, until a popup menu
    // of the program is shown or 5 s pass.
    void pressShiftF10();
    // Posts Alt and a letter to the window, as typing them does (the menu bar's letters).
    void pressAltKey(char letter);
    // Posts a letter key to the window (an open menu's letters).
    void pressMenuKey(char letter);
    // Posts a menu command, as choosing it on the menu does.
    void chooseMenu(int id);
    // Posts what the close box sends.
    void closeFromFrame();
    // The control with the keyboard focus in rwatch's window.
    HWND focus() const;

    // Waits for a shown top-level window of the program of windowClass (a popup menu is
    // "#32768"), at most timeoutMs; nullptr when none came.
    HWND waitForWindowOfClass(const wchar_t* windowClass, unsigned timeoutMs = 10000) const;
    // A report list view's headings and cells (row by row) as the host code page's bytes, read
    // through the program's own memory as LVM_GETCOLUMN and LVM_GETITEMTEXT need.
    std::vector<std::string> listViewHeadings(HWND list) const;
    std::vector<std::vector<std::string>> listViewRows(HWND list) const;
    // Posts a click on the list view's column heading.
    static void clickListViewHeading(HWND list, int column);

    // Waits for a message box of the program, at most timeoutMs; nullptr when none came.
    HWND waitForBox(unsigned timeoutMs = 10000) const;
    static BoxSeen readBox(HWND box);
    // Presses the box's button with id.
    static void answerBox(HWND box, int id);

    // Waits for the program's end; its exit code, or 999 when it did not end in time.
    DWORD waitForExit(unsigned timeoutMs = 20000);
    bool running() const;

    // Lets a script's "waitfile<TAB>name" line go on (name in the run's folder).
    void go(const std::string& name) const;
    // Where a name in the run's folder is.
    std::string path(const std::string& name) const;
    // The double's record lines so far.
    std::vector<std::string> record() const;
    // Standard error of the program so far.
    std::string errors() const;

private:
    std::string m_folder;
    PROCESS_INFORMATION m_process {};
    HWND m_window = nullptr;
};

// Polls condition every 10 ms until it holds or timeoutMs pass; its last value.
bool waitUntil(const std::function<bool()>& condition, unsigned timeoutMs = 10000);

// Sets the prefix's DPI for programs started afterwards (HKCU\Control Panel\Desktop LogPixels).
void setDpi(int dpi);

// How many lines of record are line.
std::size_t countLines(const std::vector<std::string>& record, const std::string& line);
// Where line first is in record; record.size() when it is not.
std::size_t lineIndex(const std::vector<std::string>& record, const std::string& line);

} // namespace relaywatch
