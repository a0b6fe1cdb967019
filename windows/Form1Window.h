#pragma once

#include "host/com/WindowsHeaders.h"

#include <functional>
#include <string>
#include <vector>

namespace relaywatch {

// What the window reports to whoever drives it (the add-on's core, through an adapter). Every
// call arrives on the window's thread from its message loop, one at a time.
class Form1WindowEvents {
public:
    virtual ~Form1WindowEvents() = default;
    // A row of List1 became selected by the user (mouse or keyboard).
    virtual void listSelectionChanged() = 0;
    // A row of List1 was double-clicked.
    virtual void listDoubleClicked() = 0;
    // Command1 ("Display On UI-View32"), Command2 ("Delete"), Command3 ("Delete All").
    virtual void displayClicked() = 0;
    virtual void deleteClicked() = 0;
    virtual void deleteAllClicked() = 0;
    // Timer1 ticked. A tick that comes while one of the window's message boxes is open is
    // reported once the box has closed.
    virtual void timerTicked() = 0;
    // About was chosen on the menu bar.
    virtual void aboutChosen() = 0;
    // List1's context menu is asked for at screen point at: a right click (which has first
    // selected the row under the pointer), the keyboard's menu key or Shift+F10.
    virtual void listMenuRequested(POINT at) = 0;
    // The history flush timer ticked (also while a box of the window is open).
    virtual void historyFlushDue() = 0;
    // File > Exit, or the window's frame (close box, system menu, Alt+F4) asks it to close. The
    // window stays until destroy() is called.
    virtual void closeRequested() = 0;
    // The user logs off or the system shuts down: the process may be ended as soon as this
    // returns, so it is the last moment to save. Also a console's Ctrl+C or close, posted.
    virtual void sessionEnding() = 0;
    // What postDetailsReady() posted arrives.
    virtual void detailsReady() = 0;
};

// Form1 in the platform's own controls: List1 (sorted by the platform, single selection, tabs as
// column jumps), the three buttons, Check1, the legend strip, the status strip docked to the
// bottom, the hidden applicationDir, the File and About menus, Timer1. Controls are placed from
// their twips at the window's DPI and placed again when the DPI changes.
//
// Texts handed in are 8-bit host text (HostText.h): shown converted, kept as given, so that
// rowText gives back exactly the bytes that addRow got.
class Form1Window {
public:
    // Registers the window classes; once per process.
    static bool registerClasses(HINSTANCE instance);

    // Creates the window and its controls, hidden, Timer1 stopped.
    Form1Window(HINSTANCE instance, Form1WindowEvents& events, unsigned timer1Milliseconds);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    // The top-level window, created hidden; nullptr when it could not be created.
    HWND handle() const { return m_window; }
    // Shows the window with the keyboard focus on List1.
    void show();
    // Destroys the window, which ends the message loop.
    void destroy();
    // Starts or stops Timer1.
    void setTimerRunning(bool running);
    // Starts the history flush timer: historyFlushDue every milliseconds until the window goes.
    void startHistoryFlushes(unsigned milliseconds);
    // Asks for sessionEnding from another thread (a console control handler).
    void postSessionEnding();
    // Posts detailsReady() to the window's own message loop.
    void postDetailsReady();
    // The dialog keyboard handling (Tab between controls); true when msg was used.
    bool translateDialogMessage(MSG& msg);

    // List1. Its rows are indexed in the list's sorted order counting hidden rows, which are
    // kept out of the list box but stay rows: rowCount, rowText and selectRow include them.
    void clearRows();
    // Adds a shown row, sorted in by the platform. REQUIRES: no row hidden.
    void addRow(const std::string& row);
    int rowCount() const;
    // The bytes of the row at index, in the list's order.
    std::string rowText(int index) const;
    // Hides the row at index from the list box, or shows it again in its place.
    void setRowHidden(int index, bool hidden);
    bool rowHidden(int index) const;
    // The selected index, or -1. A hidden row is selected only by selectRow (as a save walks
    // the rows); the list box then shows no selection.
    int selectedRow() const;
    // Selects index (-1: none) without reporting a selection change.
    void selectRow(int index);
    void setListVisible(bool visible);
    // Command1, Command2, Command3 together.
    void setButtonsEnabled(bool enabled);
    void setStatus(const std::string& text);
    void setLegend(const std::string& home, const std::string& digied, const std::string& igated);
    void setApplicationDir(const std::string& folder);
    // Check1's state.
    bool logging() const;

    // A modal message box owned by the window (MessageBoxW's style); its answer.
    int messageBox(const std::wstring& text, const std::wstring& title, UINT style);
    // Shows menu at screen point at and waits for a choice: its command id, or 0 for none.
    // Timer1's ticks wait meanwhile, as for a box.
    int trackMenu(HMENU menu, POINT at);
    // Runs a modal window of the window's own (show returns once it has closed); Timer1's
    // ticks wait meanwhile, as for a box.
    void runModal(const std::function<void()>& show);
    // The font and the DPI the controls are laid out with.
    HFONT font() const { return m_font; }
    int dpi() const { return m_dpi; }
    HINSTANCE instance() const { return m_instance; }

private:
    // While one lives, a message box of the window is open.
    class ModalBox {
    public:
        explicit ModalBox(Form1Window& window);
        ~ModalBox();
        ModalBox(const ModalBox&) = delete;
        ModalBox& operator=(const ModalBox&) = delete;

    private:
        Form1Window& m_window;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK stripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    // Places every control and sets the fonts for dpi.
    void layout(int dpi);
    void dockStatusStrip();
    void command(int id, int code);
    HWND control(int id) const;
    // The list box's item of the row at index (a shown row), and back; -1 for none.
    int boxIndex(int index) const;
    int rowOfBoxIndex(int boxIndex) const;
    // List1's context menu at screen point at, or where the keyboard asks for it (x and y -1).
    void listMenu(POINT at);

    HINSTANCE m_instance;
    Form1WindowEvents& m_events;
    const unsigned m_timer1Milliseconds;
    HWND m_window = nullptr;
    HWND m_picture1 = nullptr;
    HWND m_picture2 = nullptr;
    HFONT m_font = nullptr;
    HFONT m_legendFont = nullptr;
    int m_dpi = 96;
    bool m_timerRunning = false;
    bool m_listHadFocus = false;
    HWND m_lastFocus = nullptr;
    int m_modalDepth = 0;
    bool m_tickPending = false;
    // The rows as given; each list item's data is its index here.
    std::vector<std::string> m_rows;
    // By row (the list's order, hidden rows too): its index in m_rows and whether it is hidden.
    std::vector<std::size_t> m_order;
    std::vector<bool> m_hidden;
    int m_hiddenCount = 0;
    // A hidden row selected by selectRow, or -1.
    int m_hiddenSelection = -1;
};

} // namespace relaywatch
