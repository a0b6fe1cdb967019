/*
 * Shows a station's details and its relays in a modal window and returns when the user closes it.
 * A registration step must succeed first; after that one call builds the dialog object on its own
 * stack, creates the window and pumps messages until a done flag is set. The window keeps a
 * pointer to that object, so its messages reach the object while the pump runs. Controls are made
 * during window creation and placed by the layout step, which runs again on resizing. Clicking a
 * column heading reorders the object's own copy of the relays and refills the list from it.
 */
#include "windows/DetailsDialog.h"

#include "windows/Form1ControlIds.h"
#include "windows/HostText.h"

#include <commctrl.h>

namespace relaywatch {

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// Sizes at 96 dpi.
constexpr int kWidth = 660;
constexpr int kHeight = 360;
constexpr int kMargin = 8;
constexpr int kSummaryHeight = 30;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 25;
// At 96 dpi these add up to 640, within the 644 pixels the list first gets (660 less two margins
// of 8).
constexpr int kColumnWidths[kDetailColumnCount] = { 100, 80, 130, 130, 110, 90 };

// Created with no size; layout() gives the control its place. For a child window the menu argument
// carries the control id, which GetDlgItem and WM_COMMAND use later.
HWND child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
    int id, HINSTANCE instance)
{
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

} // namespace

// Must succeed before run(), whose window creation fails without the class. A second registration
// of the same class in one process returns false.
bool DetailsDialog::registerClass(HINSTANCE instance)
{
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_LISTVIEW_CLASSES };
    if (!InitCommonControlsEx(&controls))
        return false;
    WNDCLASSEXW details {};
    details.cbSize = sizeof details;
    details.lpfnWndProc = &DetailsDialog::windowProc;
    details.hInstance = instance;
    details.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A class brush may be a system colour index plus one instead of a real brush.
    details.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    details.lpszClassName = form1::kDetailsClass;
    return RegisterClassExW(&details) != 0;
}

DetailsDialog::DetailsDialog(StationDetailsView view, HFONT font, int dpi)
    : m_view(std::move(view))
    , m_font(font)
    , m_dpi(dpi)
{
}

// MulDiv rounds to the nearest pixel: at 120 dpi a height of 25 is 31.25 and becomes 31.
int DetailsDialog::scaled(int pixels96) const
{
    return MulDiv(pixels96, m_dpi, 96);
}

void DetailsDialog::run(
    HINSTANCE instance, HWND owner, HFONT font, int dpi, StationDetailsView view)
{
    // A font of its own like the owner's, which may replace its font meanwhile (a DPI change).
    LOGFONTW like {};
    GetObjectW(font, sizeof like, &like);
    HFONT own = CreateFontIndirectW(&like);
    DetailsDialog dialog(std::move(view), own, dpi);
    // The wanted client size; AdjustWindowRectEx grows it by the frame and caption, leaving left
    // and top negative, so the window's size is taken as right - left and bottom - top.
    RECT outer { 0, 0, dialog.scaled(kWidth), dialog.scaled(kHeight) };
    AdjustWindowRectEx(&outer, kStyle, FALSE, WS_EX_DLGMODALFRAME);
    // Over the owner's top left corner, a little in.
    RECT ownerRect {};
    GetWindowRect(owner, &ownerRect);
    const int left = ownerRect.left + dialog.scaled(40);
    const int top = ownerRect.top + dialog.scaled(40);
    const std::wstring title = hostTextToWide(dialog.m_view.title);
    HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, form1::kDetailsClass, title.c_str(), kStyle,
        left, top, outer.right - outer.left, outer.bottom - outer.top, owner, nullptr, instance,
        &dialog);
    if (!window) {
        DeleteObject(own);
        return;
    }
    // Disabled only once the window exists, so a failed creation leaves the owner usable.
    EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    // WM_CREATE ran inside CreateWindowExW, so m_list is already set here.
    SetFocus(dialog.m_list);

    MSG message;
    bool quit = false;
    int quitCode = 0;
    while (!dialog.m_done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // 0 is WM_QUIT and -1 an error; both end the loop, but only WM_QUIT has an exit code to
        // pass on.
        if (got <= 0) {
            quit = got == 0;
            quitCode = static_cast<int>(message.wParam);
            break;
        }
        // Handles Tab, Enter and Esc as in a dialog box; a message it has processed must not be
        // dispatched again.
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner first, so that it is the one activated when this window goes.
    EnableWindow(owner, TRUE);
    // The window may already be gone if it was destroyed along with its owner.
    if (IsWindow(window))
        DestroyWindow(window);
    // Only after the window, since its controls draw with this font and WM_SETFONT does not hand
    // it over to them.
    DeleteObject(own);
    // The loop above took WM_QUIT out of the queue; posting it again lets the caller's message
    // loop end too.
    if (quit)
        PostQuitMessage(quitCode);
}

void DetailsDialog::createControls()
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE));
    // Texts that carry station data: no "&" is read as a mnemonic.
    child(m_window, L"STATIC", hostTextToWide(m_view.summary).c_str(), SS_LEFT | SS_NOPREFIX, 0,
        form1::kDetailsSummary, instance);
    HWND relaySummary = child(m_window, L"STATIC", hostTextToWide(m_view.relaySummary).c_str(),
        SS_LEFT | SS_NOPREFIX, 0, form1::kDetailsRelaySummary, instance);
    if (m_view.relaySummary.empty())
        ShowWindow(relaySummary, SW_HIDE);
    m_list = child(m_window, WC_LISTVIEWW, L"",
        WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE,
        form1::kDetailsRelays, instance);
    SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
        LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // With the id IDCANCEL, the button and the Esc key arrive as the same command.
    child(m_window, L"BUTTON", L"Close", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDCANCEL, instance);
    for (HWND control = GetWindow(m_window, GW_CHILD); control;
         control = GetWindow(control, GW_HWNDNEXT))
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);

    for (int column = 0; column < kDetailColumnCount; ++column) {
        const auto which = static_cast<DetailColumn>(column);
        std::wstring title = hostTextToWide(detailColumnTitle(which));
        LVCOLUMNW entry {};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        entry.fmt = detailColumnIsNumber(which) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        entry.cx = scaled(kColumnWidths[column]);
        entry.pszText = title.data();
        entry.iSubItem = column;
        SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
            reinterpret_cast<LPARAM>(&entry));
    }
    fillList();
}

// Stacks the summaries from the top, pins the button to the bottom and gives the list what is
// left. With a 660 by 360 client at 96 dpi and both summaries, the list starts at 68, the button
// at 327, and the list is 327 - 8 - 68 = 251 high; without the relay summary it starts at 38 and
// is 281 high.
void DetailsDialog::layout()
{
    RECT client {};
    GetClientRect(m_window, &client);
    const int margin = scaled(kMargin);
    const int width = client.right - 2 * margin;
    int top = margin;
    MoveWindow(GetDlgItem(m_window, form1::kDetailsSummary), margin, top, width,
        scaled(kSummaryHeight), TRUE);
    top += scaled(kSummaryHeight);
    if (!m_view.relaySummary.empty()) {
        MoveWindow(GetDlgItem(m_window, form1::kDetailsRelaySummary), margin, top, width,
            scaled(kSummaryHeight), TRUE);
        top += scaled(kSummaryHeight);
    }
    const int buttonTop = client.bottom - margin - scaled(kButtonHeight);
    MoveWindow(m_list, margin, top, width, buttonTop - margin - top, TRUE);
    MoveWindow(GetDlgItem(m_window, IDCANCEL), client.right - margin - scaled(kButtonWidth),
        buttonTop, scaled(kButtonWidth), scaled(kButtonHeight), TRUE);
}

// Rebuilds the rows in the order of m_view.relays; the selection goes with the deleted rows.
void DetailsDialog::fillList()
{
    // Keeps the list from repainting for each cell; once drawing is on again, it needs the
    // InvalidateRect at the end to show the new rows.
    SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t row = 0; row < m_view.relays.size(); ++row) {
        const RelayDetail& detail = m_view.relays[row];
        for (int column = 0; column < kDetailColumnCount; ++column) {
            std::wstring text
                = hostTextToWide(detailCellText(detail, static_cast<DetailColumn>(column)));
            LVITEMW item {};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = column;
            item.pszText = text.data();
            // Column 0 creates the row; the other columns can only be set on a row that exists.
            if (column == 0)
                SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            else
                SendMessageW(m_list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        }
    }
    // The heading sorted by shows which way.
    HWND header = reinterpret_cast<HWND>(SendMessageW(m_list, LVM_GETHEADER, 0, 0));
    for (int column = 0; column < kDetailColumnCount; ++column) {
        HDITEMW item {};
        item.mask = HDI_FORMAT;
        // Reads the present format first, so that changing the arrow keeps the heading's
        // alignment.
        SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == m_sortColumn)
            item.fmt |= m_descending ? HDF_SORTDOWN : HDF_SORTUP;
        SendMessageW(header, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_list, nullptr, TRUE);
}

void DetailsDialog::sortBy(int column)
{
    if (column < 0 || column >= kDetailColumnCount)
        return;
    // The same heading again flips the direction, another one starts ascending: from column 0, two
    // clicks on column 2 sort it ascending, then descending.
    m_descending = column == m_sortColumn ? !m_descending : false;
    m_sortColumn = column;
    sortDetails(m_view.relays, static_cast<DetailColumn>(column), m_descending);
    fillList();
}

LRESULT DetailsDialog::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        createControls();
        layout();
        return 0;
    case WM_SIZE:
        layout();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // Limits the whole window, frame included, to no less than 330 by 180 at 96 dpi.
        limits->ptMinTrackSize = { scaled(kWidth / 2), scaled(kHeight / 2) };
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == m_list && header->code == LVN_COLUMNCLICK)
            sortBy(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return 0;
    }
    case WM_COMMAND:
        // Enter with the focus on the list comes as IDOK, since this window class names no default
        // button to IsDialogMessageW.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK)
            m_done = true;
        return 0;
    case WM_CLOSE:
        // Only ends the loop in run(), which enables the owner before it destroys the window.
        m_done = true;
        return 0;
    case WM_NCDESTROY:
        // Also when the owner goes first (the session ending while this is open).
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        m_done = true;
        break;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

LRESULT CALLBACK DetailsDialog::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self
            = static_cast<DetailsDialog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set before WM_CREATE arrives, because createControls() needs m_window as the parent.
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<DetailsDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE, such as the first WM_GETMINMAXINFO, and any after WM_NCDESTROY
    // find no object.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

} // namespace relaywatch
