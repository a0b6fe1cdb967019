#pragma once

#include <string>
#include <vector>

namespace relaywatch {

// A modal message box as the add-on asks for it. The Yes/No box of Delete All is
// message-box style 276: Yes and No, the stop icon, No the default button.
struct AddonMessageBox {
    enum class Icon { None, Stop, Warning };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };
    std::string title; // 8-bit
    std::string text; // 8-bit; may hold line ends ("\n")
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok; // also the answer when the box is closed otherwise
};

// What the add-on core asks of its window. A window (Qt on Linux, Win32 on Windows)
// implements it over its own controls; tests implement it without widgets. All texts are the
// 8-bit bytes the core keeps: the view converts them for display and never changes them.
//
// The core calls the view only from its own members, which the window calls on the
// user-interface thread. The view must not call back into the core from inside these calls
// (a selection made by selectRow, for instance, must not reach AddonCore::rowSelected, or may
// reach it only when that does nothing more than enable the buttons again).
class AddonView {
public:
    virtual ~AddonView() = default;

    // List1: replaces every row with rows (in slot order) and keeps them in the list's sorted
    // order: on Linux case-folded text then bytes; on Windows the platform's sorted list box.
    // Leaves no row selected.
    virtual void setRows(std::vector<std::string> rows) = 0;
    // Hides or shows the row at index (display order) for the list's filter; setRows shows every
    // row. A hidden row is still a row: rowCount, rowText and selectRow include it. A view
    // that cannot hide rows shows them all.
    virtual void setRowHidden(int index, bool hidden)
    {
        (void)index;
        (void)hidden;
    }
    // The number of rows of List1.
    virtual int rowCount() const = 0;
    // The bytes of the row at index in display order. REQUIRES: 0 <= index < rowCount().
    virtual std::string rowText(int index) const = 0;
    // The selected row's index in display order, or -1.
    virtual int selectedRow() const = 0;
    // Selects the row at index. REQUIRES: 0 <= index < rowCount().
    virtual void selectRow(int index) = 0;
    // Hides or shows List1 (hidden while it is filled or walked); a list that had the
    // keyboard focus when hidden gets it back when shown.
    virtual void setListVisible(bool visible) = 0;

    // Enables or disables Command1, Command2 and Command3, in this order.
    virtual void setButtonsEnabled(bool enabled) = 0;
    // The caption of the status line.
    virtual void setStatus(const std::string& text) = 0;
    // The captions of the legend labels Home, digied and IGated.
    virtual void setLegend(
        const std::string& home, const std::string& digied, const std::string& igated)
        = 0;
    // The caption of the hidden label applicationDir.
    virtual void setApplicationDir(const std::string& folder) = 0;
    // True while Check1 ("Log Packet Headers") is ticked; read before every log line.
    virtual bool logHeadersChecked() const = 0;

    // Starts Timer1 (interval: AddonCore::kTimerInterval) or stops it. Each tick calls
    // AddonCore::Timer1Tick.
    virtual void setTimerRunning(bool running) = 0;
    // Shows box modally and returns the answer.
    virtual AddonMessageBox::Answer ask(const AddonMessageBox& box) = 0;
    // Closes the window (after the core has saved). Nothing is asked; AddonCore::unload
    // called again from the close does nothing.
    virtual void closeWindow() = 0;
    // Ends the program's event loop with exitCode, the window still open (a failed host call).
    virtual void quit(int exitCode) = 0;
};

} // namespace relaywatch
