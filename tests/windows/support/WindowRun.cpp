/*
 * Runs the windowed program in a folder of its own and drives it from outside as a user would. The
 * constructor prepares the files and the environment and starts the process; waitForWindow then
 * finds the main window and keeps its handle, which the control, menu and key methods need, so it
 * comes first. Input is mostly posted and returns before the program has acted on it, so tests
 * wait for an effect with waitUntil or the waitFor methods. State is read back with sent messages,
 * through memory allocated in the program where a message needs it, and from the record and error
 * files.
 */
#include "tests/windows/support/WindowRun.h"

#include "tests/windows/support/DoubleRegistration.h"
#include "tests/windows/support/HostDoubleControl.h"
#include "tests/windows/support/RunFolder.h"
#include "windows/Form1ControlIds.h"

#include <commctrl.h>

#include <fstream>
#include <sstream>

namespace relaywatch {

namespace {

// The first call counts the bytes, the second writes them. Empty text gives an empty string.
std::string narrow(const std::wstring& text)
{
    const int length = WideCharToMultiByte(
        CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(),
        length, nullptr, nullptr);
    return result;
}

// Carries a search through EnumWindows: process and windowClass go in, found comes out and stays
// null without a match.
struct ClassSearch {
    DWORD process;
    const wchar_t* windowClass;
    HWND found;
};

// Accepts a visible top-level window of the wanted process and class. Returning FALSE ends the
// enumeration, so the first match is kept; the process test keeps out windows of other programs
// with the same class, such as their message boxes.
BOOL CALLBACK findClass(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<ClassSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64];
    if (process == search->process && IsWindowVisible(window) && GetClassNameW(window, name, 64)
        && lstrcmpW(name, search->windowClass) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A block of the program's memory for the call of one message, freed when it goes.
class RemoteBlock {
public:
    // A failed allocation leaves the address null, and the destructor then frees nothing.
    RemoteBlock(HANDLE process, std::size_t size)
        : m_process(process)
        , m_address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE))
    {
    }
    ~RemoteBlock()
    {
        // MEM_RELEASE requires a size of 0 and frees the whole allocation.
        if (m_address)
            VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    }
    // A copy would free the same block twice.
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    char* address() const { return static_cast<char*>(m_address); }
    bool write(std::size_t offset, const void* data, std::size_t size) const
    {
        return WriteProcessMemory(m_process, address() + offset, data, size, nullptr) != 0;
    }
    bool read(std::size_t offset, void* data, std::size_t size) const
    {
        return ReadProcessMemory(m_process, address() + offset, data, size, nullptr) != 0;
    }

private:
    HANDLE m_process;
    void* m_address;
};

// Room for the text that follows the structure in a RemoteBlock: 512 characters take 1024 bytes.
constexpr std::size_t kRemoteText = 512; // characters

} // namespace

bool waitUntil(const std::function<bool()>& condition, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        // One last look after the deadline, in case the condition came true since the check above.
        // A timeout of 0 therefore still tests it.
        if (GetTickCount64() >= end)
            return condition();
        Sleep(10);
    }
}

// Sets the current user's LogPixels value and leaves it there; a caller that wants the former
// value back has to set it again. Nothing happens if the key cannot be opened.
void setDpi(int dpi)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(dpi);
    RegSetValueExW(
        key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::size_t countLines(const std::vector<std::string>& record, const std::string& line)
{
    std::size_t count = 0;
    // The comparison adds 1 for an equal line and 0 otherwise.
    for (const std::string& seen : record)
        count += seen == line;
    return count;
}

// Index of the first equal line, or record.size() when there is none, so a missing line compares
// as later than every line present.
std::size_t lineIndex(const std::vector<std::string>& record, const std::string& line)
{
    std::size_t i = 0;
    while (i < record.size() && record[i] != line)
        ++i;
    return i;
}

WindowRun::WindowRun(std::string folder, const Options& options)
    : m_folder(std::move(folder))
{
    // An out-of-process double still ending from the run before would serve this one.
    waitForHostDoubleServerEnd(10000);
    // The program runs from the run folder, so files it keeps beside itself or in its current
    // folder stay apart from other runs. FALSE lets the copy replace an older one.
    CopyFileA((programFolder() + "\\rwatch.exe").c_str(), path("rwatch.exe").c_str(), FALSE);
    writeFile(m_folder, "script.txt", options.script);
    DeleteFileA(path("record.txt").c_str());
    // These variables are set in the test's own process and inherited by the program, so they must
    // be set before CreateProcessA. They stay set afterwards.
    SetEnvironmentVariableA("HOSTDOUBLE_RECORD", path("record.txt").c_str());
    SetEnvironmentVariableA("HOSTDOUBLE_SCRIPT", path("script.txt").c_str());
    SetEnvironmentVariableA(
        "HOSTDOUBLE_FAIL", options.fail.empty() ? nullptr : options.fail.c_str());
    // 0 removes the variable, so a value from an earlier run does not carry over.
    SetEnvironmentVariableA("RELAYWATCH_TEST_TIMER1_MS",
        options.timer1Milliseconds ? std::to_string(options.timer1Milliseconds).c_str() : nullptr);

    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE err
        = CreateFileA(path("err.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    // Both standard output and standard error go to err.txt, which errors() reads.
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::string command = "\"" + path("rwatch.exe") + "\"";
    // On failure m_process is all zero; running() is then false and waitForExit gives 997, so no
    // caller needs a separate check.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
            m_folder.c_str(), &startup, &m_process))
        m_process = {};
    CloseHandle(err);
}

// Ends a program that a failed or unfinished test left running. The wait after TerminateProcess
// matters because it returns before the process is gone, and the files in its folder stay in use
// until then.
WindowRun::~WindowRun()
{
    if (m_process.hProcess) {
        if (running()) {
            TerminateProcess(m_process.hProcess, 998);
            WaitForSingleObject(m_process.hProcess, 10000);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
}

// Looks again until the window is visible, the program has ended or time is up, so a crash at
// startup does not cost the full timeout. The result is also stored in m_window, null included.
HWND WindowRun::waitForWindow(unsigned timeoutMs)
{
    if (!m_process.hProcess)
        return nullptr;
    waitUntil(
        [this] {
            ClassSearch search { m_process.dwProcessId, form1::kWindowClass, nullptr };
            EnumWindows(findClass, reinterpret_cast<LPARAM>(&search));
            m_window = search.found;
            return m_window != nullptr || !running();
        },
        timeoutMs);
    return m_window;
}

HWND WindowRun::control(int id) const
{
    // GetDlgItem searches direct children only, so controls placed inside the two picture
    // containers need a search of their own. The main window wins if an id occurs twice.
    HWND found = GetDlgItem(m_window, id);
    if (!found)
        found = GetDlgItem(GetDlgItem(m_window, form1::kPicture2), id);
    if (!found)
        found = GetDlgItem(GetDlgItem(m_window, form1::kPicture1), id);
    return found;
}

RECT WindowRun::placeOf(int id) const
{
    HWND window = control(id);
    RECT rect {};
    GetWindowRect(window, &rect);
    // Turns screen coordinates into those of the parent's client area. The rectangle is passed as
    // two points, its top left and bottom right corners.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Sends the messages itself because GetWindowText does not fetch the text of a control in another
// process. The system carries the buffer of WM_GETTEXT across.
std::wstring WindowRun::textOf(HWND window)
{
    const int length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    // One more for the closing zero, which WM_GETTEXT writes but does not count; the resize below
    // cuts it off.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = static_cast<int>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// List box text messages are carried between processes by the system, so local buffers do here,
// unlike for the list view. A count of LB_ERR (-1) gives no rows, and a failed length or text
// gives an empty row.
std::vector<std::string> WindowRun::rows() const
{
    HWND list = control(form1::kList1);
    std::vector<std::string> result;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendMessageW(list, LB_GETTEXTLEN, i, 0));
        std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
        const int got = static_cast<int>(
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
        text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
        result.push_back(narrow(text));
    }
    return result;
}

int WindowRun::selectedRow() const
{
    const LRESULT index = SendMessageW(control(form1::kList1), LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
}

// Posts a left click to the middle of the row, in the list's client coordinates: a row from 0 to
// 200 across and 16 to 32 down is hit at (100, 24). The row has to be in view, as the list gets a
// position and not an index.
void WindowRun::clickRow(int index)
{
    HWND list = control(form1::kList1);
    RECT item {};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

// Sends what Windows sends for a double click: down, up, double click, up. The first pair comes
// from clickRow, so the row is also selected as by a single click.
void WindowRun::doubleClickRow(int index)
{
    clickRow(index);
    HWND list = control(form1::kList1);
    RECT item {};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

void WindowRun::rightClickRow(int index)
{
    HWND list = control(form1::kList1);
    RECT item {};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    // MK_RBUTTON marks the button as held while it goes down; the up message carries no button.
    PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(list, WM_RBUTTONUP, 0, at);
}

// Like waitForWindow, but for a class of the caller's choice and without touching m_window. Null
// means that time ran out or the program ended.
HWND WindowRun::waitForWindowOfClass(const wchar_t* windowClass, unsigned timeoutMs) const
{
    HWND found = nullptr;
    waitUntil(
        [&] {
            ClassSearch search { m_process.dwProcessId, windowClass, nullptr };
            EnumWindows(findClass, reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != nullptr || !running();
        },
        timeoutMs);
    return found;
}

std::vector<std::string> WindowRun::listViewHeadings(HWND list) const
{
    std::vector<std::string> headings;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    // The system does not carry the pointers of list view messages across processes, so both the
    // structure and its text buffer must lie in the program's memory. The text follows directly
    // after the structure. The layout is that of this build, so the program must have the same
    // pointer size.
    const RemoteBlock block(m_process.hProcess, sizeof(LVCOLUMNW) + kRemoteText * sizeof(wchar_t));
    for (int column = 0; column < count; ++column) {
        LVCOLUMNW entry {};
        entry.mask = LVCF_TEXT;
        // An address in the other process; it must not be read or written through here.
        entry.pszText = reinterpret_cast<wchar_t*>(block.address() + sizeof entry);
        entry.cchTextMax = static_cast<int>(kRemoteText);
        std::wstring text(kRemoteText, L'\0');
        // Written, asked and read back in this order. If a step fails, the headings read so far
        // are dropped and the result is empty.
        if (!block.write(0, &entry, sizeof entry)
            || !SendMessageW(
                list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(block.address()))
            || !block.read(sizeof entry, text.data(), kRemoteText * sizeof(wchar_t)))
            return {};
        text.resize(text.find(L'\0'));
        headings.push_back(narrow(text));
    }
    return headings;
}

// Reads the cells one by one through a single remote block, laid out as in listViewHeadings. The
// number of columns comes from the header control. A failed copy in either direction gives an
// empty result, not a partial one.
std::vector<std::vector<std::string>> WindowRun::listViewRows(HWND list) const
{
    std::vector<std::vector<std::string>> rows;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    const RemoteBlock block(m_process.hProcess, sizeof(LVITEMW) + kRemoteText * sizeof(wchar_t));
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columns; ++column) {
            LVITEMW item {};
            // The column goes into the structure, the row into the message's wParam. The structure
            // is written anew for each cell, as the last call may have changed it.
            item.iSubItem = column;
            item.pszText = reinterpret_cast<wchar_t*>(block.address() + sizeof item);
            item.cchTextMax = static_cast<int>(kRemoteText);
            std::wstring text(kRemoteText, L'\0');
            if (!block.write(0, &item, sizeof item))
                return {};
            const LRESULT length = SendMessageW(
                list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(block.address()));
            if (!block.read(sizeof item, text.data(), kRemoteText * sizeof(wchar_t)))
                return {};
            // The message returns the number of characters copied, without the closing zero.
            text.resize(static_cast<std::size_t>(length));
            cells.push_back(narrow(text));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

void WindowRun::clickListViewHeading(HWND list, int column)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // Adds up the widths of the columns before this one: with widths 80 and 60, column 1 is
    // clicked at 80 + 60 / 2 = 110.
    int x = 0;
    for (int before = 0; before < column; ++before)
        x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, before, 0));
    // The middle of the heading, away from the dividers that resize the columns.
    x += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)) / 2;
    RECT rect {};
    GetClientRect(header, &rect);
    const LPARAM at = MAKELPARAM(x, rect.bottom / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
}

void WindowRun::press(int id)
{
    // Posted, not sent: a handler that opens a message box would otherwise hold the test until
    // someone answers it.
    PostMessageW(control(id), BM_CLICK, 0, 0);
}

// Goes to whichever control has the focus, as real keys do. The 1 is the repeat count; 0xC0000001
// adds bits 30 and 31, key was down and is now released.
void WindowRun::pressKey(WPARAM key)
{
    HWND target = focus();
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

void WindowRun::pressShiftF10()
{
    HWND target = focus();
    const DWORD self = GetCurrentThreadId();
    // Sharing input state with the program's thread makes the Shift set below visible to it; a key
    // state set here would otherwise apply to this thread alone.
    AttachThreadInput(self, m_process.dwThreadId, TRUE);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit marks a key as held. Both the general and the left Shift are set, as a real key
    // press does.
    keys[VK_SHIFT] = 0x80;
    keys[VK_LSHIFT] = 0x80;
    SetKeyboardState(keys);
    // F10 is a system key: down and up as WM_SYSKEY messages.
    PostMessageW(target, WM_SYSKEYDOWN, VK_F10, 1);
    PostMessageW(target, WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0000001u));
    // Shift is let go once the menu it opens is shown (or it did not come).
    waitForWindowOfClass(L"#32768", 5000);
    // Released before detaching, while the key state is still shared; otherwise the program would
    // go on seeing Shift as held.
    keys[VK_SHIFT] = 0;
    keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);
    AttachThreadInput(self, m_process.dwThreadId, FALSE);
}

void WindowRun::pressAltKey(char letter)
{
    // Context code (bit 29): Alt is held.
    const LPARAM down = 1 | (1 << 29);
    // The lParam is 0x20000001, one press with Alt held. On release 0xE0000001 adds bits 30 and 31
    // to that.
    PostMessageW(m_window, WM_SYSKEYDOWN, static_cast<WPARAM>(letter), down);
    PostMessageW(
        m_window, WM_SYSKEYUP, static_cast<WPARAM>(letter), static_cast<LPARAM>(0xE0000001u));
}

// Goes to the main window rather than to the focus, and without the Alt bit. While a menu is open,
// its own loop takes keys from the thread's queue.
void WindowRun::pressMenuKey(char letter)
{
    PostMessageW(m_window, WM_KEYDOWN, static_cast<WPARAM>(letter), 1);
    PostMessageW(m_window, WM_KEYUP, static_cast<WPARAM>(letter), static_cast<LPARAM>(0xC0000001u));
}

void WindowRun::chooseMenu(int id)
{
    // A high word and an lParam of 0 mark the command as coming from a menu.
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void WindowRun::closeFromFrame()
{
    // The same command as the close button of the frame sends, so the program goes through its
    // normal closing and may still ask or refuse.
    PostMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// GetFocus would see just this thread's windows, so the program's first thread is asked instead.
// Null when nothing there has the focus.
HWND WindowRun::focus() const
{
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(m_process.dwThreadId, &info))
        return nullptr;
    return info.hwndFocus;
}

HWND WindowRun::waitForBox(unsigned timeoutMs) const
{
    // A message box is a dialog of the system's dialog class.
    return waitForWindowOfClass(L"#32770", timeoutMs);
}

// Walks the box's direct children and sorts them by class and style. The button ids come in the
// order of that walk. Of several texts that are not empty the last one is kept.
BoxSeen WindowRun::readBox(HWND box)
{
    BoxSeen seen;
    seen.title = textOf(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (lstrcmpiW(name, L"Button") == 0) {
            seen.buttons.push_back(GetDlgCtrlID(child));
            // The button kind sits in the low bits of the style, so the other flags are masked off
            // before comparing.
            if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.defaultButton = GetDlgCtrlID(child);
        } else if (lstrcmpiW(name, L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON) {
                seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                // Counts as shown only if the icon is set and its control is visible.
                seen.hasIcon = seen.icon != nullptr && IsWindowVisible(child);
            } else if (!textOf(child).empty()) {
                seen.text = textOf(child);
            }
        }
    }
    return seen;
}

// id is a button's control id, such as IDOK, as listed in BoxSeen::buttons. Posted, so the box may
// still be open on return.
void WindowRun::answerBox(HWND box, int id)
{
    PostMessageW(GetDlgItem(box, id), BM_CLICK, 0, 0);
}

// 997 means the program was never started, 999 that it is still running after timeoutMs. It is not
// ended here; that is left to the destructor.
DWORD WindowRun::waitForExit(unsigned timeoutMs)
{
    if (!m_process.hProcess)
        return 997;
    if (WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return 999;
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

bool WindowRun::running() const
{
    // A wait of 0 ms just asks for the state: WAIT_TIMEOUT means that the process has not ended.
    return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

void WindowRun::go(const std::string& name) const
{
    // The content does not matter to a script's waitfile, which tests whether the file exists.
    writeFile(m_folder, name, "go");
}

std::string WindowRun::path(const std::string& name) const
{
    return m_folder + "\\" + name;
}

std::vector<std::string> WindowRun::record() const
{
    std::vector<std::string> lines;
    std::istringstream text(readFile(path("record.txt")));
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // readFile gives this text when there is no record yet; callers get an empty list instead of a
    // false line.
    if (lines.size() == 1 && lines[0] == "(missing)")
        lines.clear();
    return lines;
}

std::string WindowRun::errors() const
{
    return readFile(path("err.txt"));
}

} // namespace relaywatch
