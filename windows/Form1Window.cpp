/*
 * Builds the main window from plain Win32 controls, turns its messages into calls on m_events and
 * keeps the list's rows apart from what the list box shows. m_rows holds the texts in the order
 * added, m_order the sorted order as indices into it, and m_hidden marks the rows taken out of the
 * box; callers use row indices, which boxIndex and rowOfBoxIndex translate. windowProc ties the
 * window to its object and handle dispatches from there. Message boxes, menus and modal windows
 * run inside a ModalBox, which holds back Timer1's tick. registerClasses has to succeed before a
 * Form1Window is made.
 */
#include "windows/Form1Window.h"

#include "windows/Form1ControlIds.h"
#include "windows/Form1Layout.h"
#include "windows/HostText.h"
#include "windows/ResourceIds.h"
#include "windows/WindowDpi.h"

#include <windowsx.h>

namespace relaywatch {

namespace {

const wchar_t kStripClass[] = L"RelaywatchStrip";
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kHistoryFlushTimer = 2;
constexpr UINT kSessionEndingPosted = WM_APP + 10;
constexpr UINT kDetailsReadyPosted = WM_APP + 11;
// WM_DPICHANGED, for headers older than Windows 8.1's.
constexpr UINT kDpiChanged = 0x02E0;
// Used both to create the window and to work out its outer size from the client size; the two must
// agree or the client area comes out wrong.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// A strip's background: the window's face colour unless GWLP_USERDATA holds this mark + colour.
constexpr LONG_PTR kOwnColour = 0x1000000;

constexpr COLORREF kHomeGreen = RGB(0, 192, 0);
constexpr COLORREF kDigiedRed = RGB(255, 0, 0);
constexpr COLORREF kIGatedYellow = RGB(255, 255, 0);

// Ties a name in the layout table to the id that finds the window.
struct ControlId {
    const char* name;
    int id;
};
// form1Place answers an unknown name with List1's place, so a misspelt name here would lay that
// control over the list.
constexpr ControlId kControlIds[] = {
    { "List1", form1::kList1 },
    { "applicationDir", form1::kApplicationDir },
    { "Label1", form1::kLabel1 },
    { "Picture2", form1::kPicture2 },
    { "Home", form1::kHome },
    { "digied", form1::kDigied },
    { "IGated", form1::kIGated },
    { "Command1", form1::kCommand1 },
    { "Check1", form1::kCheck1 },
    { "Command3", form1::kCommand3 },
    { "Command2", form1::kCommand2 },
    { "Picture1", form1::kPicture1 },
    { "status", form1::kStatus },
};

bool fontInstalled(const wchar_t* face)
{
    LOGFONTW wanted {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters and ends the name with a null.
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    HDC screen = GetDC(nullptr);
    bool found = false;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM found) -> int {
            // A bitmap font of the same name does not count. The lambda captures nothing, as a
            // Win32 callback must, so the address of the result travels in the LPARAM.
            if (type & TRUETYPE_FONTTYPE)
                *reinterpret_cast<bool*>(found) = true;
            // Nonzero goes on with the enumeration.
            return 1;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// "MS Sans Serif" 8.25 pt at dpi; its TrueType form "Microsoft Sans Serif" where installed, as
// the bitmap one does not scale beyond 96 dpi.
HFONT sansSerif(int dpi, bool bold)
{
    // Looked up at the first call and kept for the process, so a font installed later is not
    // noticed until the next start.
    static const bool trueType = fontInstalled(L"Microsoft Sans Serif");
    // 825 is 8.25 pt in hundredths and 7200 is 72 points in the same unit: 825 * 96 / 7200 = 11 at
    // 96 dpi, 13.75 rounded to 14 at 120. The minus sign asks for the character height instead of
    // the cell height. The caller owns the font returned.
    const int height = -MulDiv(825, dpi, 7200);
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
        DEFAULT_PITCH | FF_SWISS, trueType ? L"Microsoft Sans Serif" : L"MS Sans Serif");
}

HMENU form1Menu()
{
    // The window takes the bar over when it is created and destroys it, with the File popup, when
    // it goes.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, form1::kMenuFileExit, L"E&xit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_STRING, form1::kMenuAbout, L"&About");
    return bar;
}

HWND child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
    int id, HINSTANCE instance)
{
    // Made with no size; layout places it later. For a child window the menu argument carries the
    // control id, which GetDlgItem and WM_COMMAND depend on.
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

} // namespace

bool Form1Window::registerClasses(HINSTANCE instance)
{
    WNDCLASSEXW form {};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = &Form1Window::windowProc;
    form.hInstance = instance;
    form.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_RWATCH), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    form.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_RWATCH), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour stands in for a brush here when 1 is added to its index.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = form1::kWindowClass;

    // Has no background brush, as stripProc paints the background itself.
    WNDCLASSEXW strip {};
    strip.cbSize = sizeof strip;
    strip.lpfnWndProc = &Form1Window::stripProc;
    strip.hInstance = instance;
    strip.hCursor = form.hCursor;
    strip.lpszClassName = kStripClass;
    return RegisterClassExW(&form) && RegisterClassExW(&strip);
}

Form1Window::Form1Window(HINSTANCE instance, Form1WindowEvents& events, unsigned timer1Milliseconds)
    : m_instance(instance)
    , m_events(events)
    , m_timer1Milliseconds(timer1Milliseconds)
{
    // The window's own dpi is not known until it exists, so it is created at a first guess and
    // fitted again below. The client width of 11340 twips is 756 pixels at 96 dpi and 945 at 120.
    const int systemDpi = dpiForWindow(nullptr);
    const SIZE size = windowSizeForClient(twipsToPixels(kClientWidthTwips, systemDpi),
        twipsToPixels(kClientHeightTwips, systemDpi), kWindowStyle, 0, systemDpi);
    // The last argument hands this object to windowProc, which sets m_window during the call,
    // before the assignment here.
    m_window = CreateWindowExW(0, form1::kWindowClass, form1::kWindowCaption, kWindowStyle,
        CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, form1Menu(), instance, this);
    if (!m_window)
        return;
    // The icons also as the window's own, so that the frame, the task bar and Alt+Tab find them.
    SendMessageW(m_window, WM_SETICON, ICON_BIG,
        reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_RWATCH), IMAGE_ICON, 32,
            32, LR_DEFAULTCOLOR | LR_SHARED)));
    // LR_SHARED leaves the icon to the system, so nothing here has to destroy it.
    SendMessageW(m_window, WM_SETICON, ICON_SMALL,
        reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_RWATCH), IMAGE_ICON, 16,
            16, LR_DEFAULTCOLOR | LR_SHARED)));
    createControls();
    // Set before SetWindowPos, whose WM_SIZE makes dockStatusStrip work out the strip's height
    // from m_dpi.
    m_dpi = dpiForWindow(m_window);
    const SIZE fitted = windowSizeForClient(twipsToPixels(kClientWidthTwips, m_dpi),
        twipsToPixels(kClientHeightTwips, m_dpi), kWindowStyle, 0, m_dpi);
    SetWindowPos(
        m_window, nullptr, 0, 0, fitted.cx, fitted.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layout(m_dpi);
}

Form1Window::~Form1Window()
{
    // The controls go before the fonts they draw with. If the window still exists, this also posts
    // a quit through WM_DESTROY.
    destroy();
    if (m_font)
        DeleteObject(m_font);
    if (m_legendFont)
        DeleteObject(m_legendFont);
}

void Form1Window::createControls()
{
    // Made in the keyboard focus order first (List1, Command1, Command2, Command3, Check1): the
    // Tab key walks the controls in the order they were made.
    child(m_window, L"LISTBOX", L"",
        WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY | LBS_USETABSTOPS
            | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
        WS_EX_CLIENTEDGE, form1::kList1, m_instance);
    // The three command buttons start disabled and wait for setButtonsEnabled(true).
    const DWORD button = WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON;
    child(m_window, L"BUTTON", L"Display On UI-View32", button, 0, form1::kCommand1, m_instance);
    child(m_window, L"BUTTON", L"Delete", button, 0, form1::kCommand2, m_instance);
    child(m_window, L"BUTTON", L"Delete All", button, 0, form1::kCommand3, m_instance);
    child(m_window, L"BUTTON", L"Log Packet Headers", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
        form1::kCheck1, m_instance);

    // Made without WS_VISIBLE, so the folder is held as the text of a hidden label.
    child(m_window, L"STATIC", L"applicationDir", SS_LEFT | SS_NOPREFIX, 0, form1::kApplicationDir,
        m_instance);
    child(m_window, L"STATIC",
        L"Identifies digis and IGates which have been used to transport data across the APRS "
        L"Network for specific stations.",
        WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, form1::kLabel1, m_instance);

    // Captions that carry station data: no "&" is read as a mnemonic.
    const DWORD caption = WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    // The three captions are children of the strip, so their places are relative to it and their
    // WM_CTLCOLORSTATIC goes to stripProc, which colours them.
    m_picture2 = child(m_window, kStripClass, L"", WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_STATICEDGE,
        form1::kPicture2, m_instance);
    // RGB(0, 0, 0) is 0, the same as user data that was never set; the added mark is what tells
    // stripProc that black was chosen.
    SetWindowLongPtrW(m_picture2, GWLP_USERDATA, kOwnColour | RGB(0, 0, 0));
    child(m_picture2, L"STATIC", L"Station", caption, 0, form1::kHome, m_instance);
    child(m_picture2, L"STATIC", L"Digied", caption, 0, form1::kDigied, m_instance);
    child(m_picture2, L"STATIC", L"IGated", caption, 0, form1::kIGated, m_instance);

    m_picture1 = child(m_window, kStripClass, L"", WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_STATICEDGE,
        form1::kPicture1, m_instance);
    child(m_picture1, L"STATIC", L"", caption, 0, form1::kStatus, m_instance);

    // The form's own labels lie beneath every other control, as labels drawn on a form do:
    // where Label1 overlaps the legend strip, the strip shows.
    for (int id : { form1::kLabel1, form1::kApplicationDir })
        SetWindowPos(
            control(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND Form1Window::control(int id) const
{
    // GetDlgItem searches direct children alone, so the captions inside the two strips need a look
    // of their own. An id found nowhere gives null.
    HWND found = GetDlgItem(m_window, id);
    if (!found && m_picture2)
        found = GetDlgItem(m_picture2, id);
    if (!found && m_picture1)
        found = GetDlgItem(m_picture1, id);
    return found;
}

void Form1Window::layout(int dpi)
{
    m_dpi = dpi;
    // The old fonts are deleted after the loop, once the controls have the new ones; deleted
    // sooner, a control could draw with a font that is gone.
    HFONT oldFont = m_font;
    HFONT oldLegendFont = m_legendFont;
    m_font = sansSerif(dpi, false);
    m_legendFont = sansSerif(dpi, true);
    for (const ControlId& entry : kControlIds) {
        HWND window = control(entry.id);
        const ControlPlace& place = form1Place(entry.name);
        MoveWindow(window, twipsToPixels(place.left, dpi), twipsToPixels(place.top, dpi),
            twipsToPixels(place.width, dpi), twipsToPixels(place.height, dpi), TRUE);
        const bool legend
            = entry.id == form1::kHome || entry.id == form1::kDigied || entry.id == form1::kIGated;
        SendMessageW(
            window, WM_SETFONT, reinterpret_cast<WPARAM>(legend ? m_legendFont : m_font), TRUE);
    }
    // Replaces the table's place for Picture1 with one that follows the real client area.
    dockStatusStrip();
    if (oldFont)
        DeleteObject(oldFont);
    if (oldLegendFont)
        DeleteObject(oldLegendFont);
}

void Form1Window::dockStatusStrip()
{
    // WM_SIZE already arrives while CreateWindowExW runs, before createControls has made the
    // strip.
    if (!m_picture1)
        return;
    RECT client;
    GetClientRect(m_window, &client);
    // At 96 dpi 255 twips are 17 pixels, so a client area 485 high puts the strip's top at 468,
    // which is the table's 7020 twips.
    const int height = twipsToPixels(form1Place("Picture1").height, m_dpi);
    MoveWindow(m_picture1, 0, client.bottom - height, client.right, height, TRUE);
}

void Form1Window::show()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    SetFocus(control(form1::kList1));
}

void Form1Window::setTimerRunning(bool running)
{
    // Setting a running timer again would restart its interval, so repeated calls change nothing.
    if (!m_window || running == m_timerRunning)
        return;
    m_timerRunning = running;
    if (running)
        SetTimer(m_window, kTimer1, m_timer1Milliseconds, nullptr);
    else
        KillTimer(m_window, kTimer1);
}

void Form1Window::startHistoryFlushes(unsigned milliseconds)
{
    // Calling again with another interval replaces the timer, since the id is the same. It runs
    // until WM_DESTROY.
    if (m_window)
        SetTimer(m_window, kHistoryFlushTimer, milliseconds, nullptr);
}

void Form1Window::postSessionEnding()
{
    // Comes back through handle as sessionEnding, the event that WM_ENDSESSION raises too.
    PostMessageW(m_window, kSessionEndingPosted, 0, 0);
}

void Form1Window::postDetailsReady()
{
    PostMessageW(m_window, kDetailsReadyPosted, 0, 0);
}

void Form1Window::destroy()
{
    if (!m_window)
        return;
    // WM_NCDESTROY sets m_window to null while DestroyWindow runs, so a second call returns at the
    // check above.
    HWND window = m_window;
    DestroyWindow(window);
}

// True means the message has been dealt with and the caller must not translate or dispatch it as
// well.
bool Form1Window::translateDialogMessage(MSG& msg)
{
    if (!m_window)
        return false;
    // The keyboard's menu key and Shift+F10 on List1 open its menu; the key's release is
    // taken too, so that nothing else acts on it.
    HWND list = control(form1::kList1);
    if (msg.hwnd == list) {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
        const bool menuKey = msg.wParam == VK_APPS
            || (msg.wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        if ((down || up) && menuKey) {
            // Posts on the press alone, so one stroke opens one menu. The -1 reads as the point
            // (-1, -1), by which listMenu knows the keyboard.
            if (down)
                PostMessageW(m_window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list),
                    static_cast<LPARAM>(-1));
            return true;
        }
    }
    // Gives the window a dialog's Tab and arrow keys. Escape becomes a WM_COMMAND with IDCANCEL,
    // for which command has no case, so it does not close the window.
    return IsDialogMessageW(m_window, &msg);
}

void Form1Window::clearRows()
{
    // The box and the records below are emptied together, as row indices are valid just while they
    // agree. The box sends no LBN_SELCHANGE for this, so the core is not told.
    SendMessageW(control(form1::kList1), LB_RESETCONTENT, 0, 0);
    m_rows.clear();
    m_order.clear();
    m_hidden.clear();
    m_hiddenCount = 0;
    m_hiddenSelection = -1;
}

void Form1Window::addRow(const std::string& row)
{
    HWND list = control(form1::kList1);
    const std::wstring shown = hostTextToWide(row);
    const LRESULT index
        = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    // LB_ERR and LB_ERRSPACE are negative; the row is then recorded nowhere and the records still
    // match the box.
    if (index < 0)
        return;
    // m_rows.size() is the index the new text gets, since it is pushed at the end of this method.
    SendMessageW(
        list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(m_rows.size()));
    // With no row hidden, the list box's order is the rows' order.
    m_order.insert(m_order.begin() + index, m_rows.size());
    // Adding "B" and then "A" leaves m_rows as B, A and m_order as 1, 0, so rowText(0) is "A".
    m_hidden.insert(m_hidden.begin() + index, false);
    m_rows.push_back(row);
}

int Form1Window::rowCount() const
{
    // Counts hidden rows too.
    return static_cast<int>(m_order.size());
}

std::string Form1Window::rowText(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_order.size())
        return {};
    return m_rows[m_order[static_cast<std::size_t>(index)]];
}

// Turns a row index into the list box's index by counting the shown rows before it; -1 for a row
// that is hidden or out of range. With row 1 of five hidden, row 3 has rows 0 and 2 before it and
// sits at 2.
int Form1Window::boxIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_order.size()
        || m_hidden[static_cast<std::size_t>(index)])
        return -1;
    if (m_hiddenCount == 0)
        return index;
    int shown = 0;
    for (int row = 0; row < index; ++row)
        shown += m_hidden[static_cast<std::size_t>(row)] ? 0 : 1;
    return shown;
}

// The reverse of boxIndex: walks the rows until the wanted shown one is reached. With row 1
// hidden, box index 2 is row 3. An index past the last shown row gives -1.
int Form1Window::rowOfBoxIndex(int boxIndex) const
{
    if (boxIndex < 0)
        return -1;
    if (m_hiddenCount == 0)
        return boxIndex < rowCount() ? boxIndex : -1;
    // Starts at -1 so that the first shown row counts as index 0.
    int shown = -1;
    for (std::size_t row = 0; row < m_order.size(); ++row) {
        if (!m_hidden[row] && ++shown == boxIndex)
            return static_cast<int>(row);
    }
    return -1;
}

void Form1Window::setRowHidden(int index, bool hidden)
{
    // Leaving when nothing changes keeps m_hiddenCount equal to the number of marks in m_hidden.
    if (index < 0 || static_cast<std::size_t>(index) >= m_order.size()
        || m_hidden[static_cast<std::size_t>(index)] == hidden)
        return;
    HWND list = control(form1::kList1);
    if (hidden) {
        // Asked before the string is deleted, as the box loses its selection with it. The row
        // stays selected for callers, through selectedRow, while it is hidden.
        if (m_hiddenSelection == -1 && selectedRow() == index)
            m_hiddenSelection = index;
        // Comes before the mark is set: boxIndex answers -1 for a row already marked hidden.
        SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(boxIndex(index)), 0);
        m_hidden[static_cast<std::size_t>(index)] = true;
        ++m_hiddenCount;
        return;
    }
    // Here the mark is cleared first, so that boxIndex can give the place to insert at.
    m_hidden[static_cast<std::size_t>(index)] = false;
    --m_hiddenCount;
    // Back in its place among the shown rows: inserted there, not sorted in again.
    const int at = boxIndex(index);
    const std::size_t data = m_order[static_cast<std::size_t>(index)];
    const std::wstring shown = hostTextToWide(m_rows[data]);
    SendMessageW(
        list, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(shown.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(data));
    // Hands the selection back to the box. LB_SETCURSEL sends no LBN_SELCHANGE, so the core gets
    // no event for it.
    if (m_hiddenSelection == index) {
        m_hiddenSelection = -1;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
}

bool Form1Window::rowHidden(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_hidden.size()
        && m_hidden[static_cast<std::size_t>(index)];
}

int Form1Window::selectedRow() const
{
    const LRESULT index = SendMessageW(control(form1::kList1), LB_GETCURSEL, 0, 0);
    // The box has no selection, but a hidden row may still hold it; m_hiddenSelection is -1 when
    // none does.
    if (index == LB_ERR)
        return m_hiddenSelection;
    return rowOfBoxIndex(static_cast<int>(index));
}

void Form1Window::selectRow(int index)
{
    const bool hidden = rowHidden(index);
    // The selection lives either in the box or in m_hiddenSelection, so setting one clears the
    // other. An index out of range clears both, as boxIndex gives -1 and LB_SETCURSEL takes that
    // as no selection.
    m_hiddenSelection = hidden ? index : -1;
    SendMessageW(control(form1::kList1), LB_SETCURSEL,
        static_cast<WPARAM>(hidden ? -1 : boxIndex(index)), 0);
}

void Form1Window::setListVisible(bool visible)
{
    HWND list = control(form1::kList1);
    if (!visible) {
        // Noted before hiding, so that the focus can be given back when the list is shown again.
        m_listHadFocus = GetFocus() == list;
        ShowWindow(list, SW_HIDE);
        return;
    }
    ShowWindow(list, SW_SHOW);
    if (m_listHadFocus)
        SetFocus(list);
    m_listHadFocus = false;
}

void Form1Window::setButtonsEnabled(bool enabled)
{
    // Read once before the loop, which may itself move the focus.
    HWND focus = GetFocus();
    for (int id : { form1::kCommand1, form1::kCommand2, form1::kCommand3 }) {
        HWND button = control(id);
        // A button that loses its enabling keeps no keyboard focus: it goes to the list, at
        // once or, while the list is hidden for a refresh, when it is shown again.
        if (!enabled && focus == button) {
            HWND list = control(form1::kList1);
            if (IsWindowVisible(list))
                SetFocus(list);
            else
                m_listHadFocus = true;
        }
        EnableWindow(button, enabled);
    }
}

void Form1Window::setStatus(const std::string& text)
{
    SetWindowTextW(control(form1::kStatus), hostTextToWide(text).c_str());
}

void Form1Window::setLegend(
    const std::string& home, const std::string& digied, const std::string& igated)
{
    SetWindowTextW(control(form1::kHome), hostTextToWide(home).c_str());
    SetWindowTextW(control(form1::kDigied), hostTextToWide(digied).c_str());
    SetWindowTextW(control(form1::kIGated), hostTextToWide(igated).c_str());
}

void Form1Window::setApplicationDir(const std::string& folder)
{
    SetWindowTextW(control(form1::kApplicationDir), hostTextToWide(folder).c_str());
}

bool Form1Window::logging() const
{
    return SendMessageW(control(form1::kCheck1), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int Form1Window::messageBox(const std::wstring& text, const std::wstring& title, UINT style)
{
    // Lives until the function returns, so ticks are held for as long as the box is open.
    ModalBox box(*this);
    return MessageBoxW(m_window, text.c_str(), title.c_str(), style);
}

int Form1Window::trackMenu(HMENU menu, POINT at)
{
    ModalBox box(*this);
    // TPM_RETURNCMD makes the chosen id the result, 0 when the menu is dismissed, and no
    // WM_COMMAND is sent to the window. The point is in screen coordinates.
    return static_cast<int>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_window, nullptr));
}

void Form1Window::runModal(const std::function<void()>& show)
{
    ModalBox box(*this);
    // Runs before this returns, so a callback may capture the caller's locals by reference.
    show();
}

void Form1Window::listMenu(POINT at)
{
    HWND list = control(form1::kList1);
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the selected row, else at the list's corner.
        RECT item {};
        const int box = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
        if (box == LB_ERR
            || SendMessageW(
                   list, LB_GETITEMRECT, static_cast<WPARAM>(box), reinterpret_cast<LPARAM>(&item))
                == LB_ERR)
            SetRect(&item, 0, 0, 0, 0);
        // One row height in from the left and just below the row: a row from y 26 to 39 with left
        // 0 gives (13, 39). The empty rectangle gives (0, 0).
        at = { item.left + (item.bottom - item.top), item.bottom };
        ClientToScreen(list, &at);
    } else {
        // A right click selects the row under the pointer first, as a left click would.
        POINT inList = at;
        ScreenToClient(list, &inList);
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(inList.x, inList.y));
        // The low word names the nearest item even for a point outside; a nonzero high word marks
        // that case, and the selection then stays as it is.
        if (HIWORD(hit) == 0) {
            const int box = LOWORD(hit);
            // A right click on the row already selected raises no selection event.
            if (SendMessageW(list, LB_GETCURSEL, 0, 0) != box) {
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(box), 0);
                m_hiddenSelection = -1;
                // Raised by hand, since LB_SETCURSEL does not notify, and before the menu is asked
                // for, so that the core already knows the new row.
                m_events.listSelectionChanged();
            }
        }
    }
    m_events.listMenuRequested(at);
}

Form1Window::ModalBox::ModalBox(Form1Window& window)
    : m_window(window)
{
    // Counted rather than flagged, because one modal loop can open inside another.
    ++m_window.m_modalDepth;
}

Form1Window::ModalBox::~ModalBox()
{
    // The outermost box alone releases the tick, and not if the window was destroyed meanwhile.
    // Several ticks held back collapse into one, as m_tickPending is a flag.
    if (--m_window.m_modalDepth == 0 && m_window.m_tickPending && m_window.m_window) {
        // A tick that came while the box was open is handled now, after the box's handler.
        m_window.m_tickPending = false;
        // Posted, so it waits for the message loop; handle then checks m_timerRunning again and
        // drops it if the timer has been stopped.
        PostMessageW(m_window.m_window, WM_TIMER, kTimer1, 0);
    }
}

void Form1Window::command(int id, int code)
{
    switch (id) {
    case form1::kList1:
        if (code == LBN_SELCHANGE) {
            // A choice made in the box replaces a selection kept for a hidden row.
            m_hiddenSelection = -1;
            m_events.listSelectionChanged();
        } else if (code == LBN_DBLCLK)
            m_events.listDoubleClicked();
        break;
    case form1::kCommand1:
        if (code == BN_CLICKED)
            m_events.displayClicked();
        break;
    case form1::kCommand2:
        if (code == BN_CLICKED)
            m_events.deleteClicked();
        break;
    case form1::kCommand3:
        if (code == BN_CLICKED)
            m_events.deleteAllClicked();
        break;
    case form1::kMenuFileExit:
        // Exit takes the same way out as the close box.
        m_events.closeRequested();
        break;
    case form1::kMenuAbout:
        m_events.aboutChosen();
        break;
    default:
        break;
    }
}

LRESULT Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CONTEXTMENU:
        // A context menu asked for elsewhere in the window goes to the default handling.
        if (reinterpret_cast<HWND>(wParam) == control(form1::kList1)) {
            // These macros keep the sign, which the keyboard's -1 and monitors left of or above
            // the primary one need; LOWORD would turn -1 into 65535.
            listMenu({ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        }
        break;
    case WM_TIMER:
        // Tested before the modal check, so the history goes on being flushed while a box is open.
        if (wParam == kHistoryFlushTimer) {
            m_events.historyFlushDue();
            return 0;
        }
        // A tick still queued when the timer was stopped is dropped here.
        if (wParam == kTimer1 && m_timerRunning) {
            if (m_modalDepth > 0)
                m_tickPending = true;
            else
                m_events.timerTicked();
        }
        return 0;
    case WM_SIZE:
        dockStatusStrip();
        return 0;
    case kDpiChanged: {
        // Lays out first, so that m_dpi is already the new one when SetWindowPos brings a WM_SIZE.
        // The dpi is in the high word and the suggested window rectangle in lParam.
        layout(HIWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
            suggested->right - suggested->left, suggested->bottom - suggested->top,
            SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            m_lastFocus = GetFocus();
        } else {
            // Falls back to the list when no focus was noted or the control has been disabled
            // since. Returning 0 keeps the default handling from giving the focus to the window
            // itself.
            HWND focus = m_lastFocus && IsWindowEnabled(m_lastFocus) ? m_lastFocus
                                                                     : control(form1::kList1);
            SetFocus(focus);
        }
        return 0;
    case WM_CLOSE:
        // Not passed on to DefWindowProcW, which would destroy the window at once; closing is left
        // to the event's handler.
        m_events.closeRequested();
        return 0;
    case kSessionEndingPosted:
        m_events.sessionEnding();
        return 0;
    case kDetailsReadyPosted:
        m_events.detailsReady();
        return 0;
    case WM_QUERYENDSESSION:
        // The window never holds up a log-off or shut-down; it saves when the session ends.
        return TRUE;
    case WM_ENDSESSION:
        // The process may be ended as soon as this returns: save now.
        if (wParam)
            m_events.sessionEnding();
        return 0;
    case WM_DESTROY:
        // Timers are stopped while m_window is still valid; the next message, WM_NCDESTROY, clears
        // it.
        setTimerRunning(false);
        KillTimer(m_window, kHistoryFlushTimer);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        m_picture1 = nullptr;
        m_picture2 = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

LRESULT CALLBACK Form1Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first message that carries the object. m_window is set here because handle needs it for
    // the messages that come before CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* self
            = static_cast<Form1Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent ahead of WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT CALLBACK Form1Window::stripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A strip has no object of its own; its one setting is read from the window's user data at
    // each message.
    const LONG_PTR colour = GetWindowLongPtrW(window, GWLP_USERDATA);
    const bool own = (colour & kOwnColour) != 0;
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = own ? CreateSolidBrush(static_cast<COLORREF>(colour & 0xFFFFFF))
                           : GetSysColorBrush(COLOR_BTNFACE);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        // A brush made here has to be deleted, while the one from GetSysColorBrush belongs to the
        // system and must not be.
        if (own)
            DeleteObject(brush);
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        // The status strip has no colour of its own, so its caption gets the default colours.
        if (!own)
            break;
        HDC dc = reinterpret_cast<HDC>(wParam);
        COLORREF text = RGB(255, 255, 255);
        switch (GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) {
        case form1::kHome:
            text = kHomeGreen;
            break;
        case form1::kDigied:
            text = kDigiedRed;
            break;
        case form1::kIGated:
            text = kIGatedYellow;
            break;
        default:
            break;
        }
        SetTextColor(dc, text);
        // The text's own background has to match the brush returned below, or the letters would
        // stand in boxes of another colour.
        SetBkColor(dc, static_cast<COLORREF>(colour & 0xFFFFFF));
        // Black only: the one own colour a strip has here.
        return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace relaywatch
