#pragma once

#include "addon/AddonCore.h"
#include "addon/AddonView.h"
#include "history/BackgroundHistory.h"
#include "history/StationDetailsRows.h"
#include "host/com/EventDeferral.h"
#include "windows/Form1Window.h"
#include "windows/RegistrySettingsStore.h"

#include <optional>
#include <string>
#include <vector>

namespace relaywatch {

// The add-on's view over the Win32 window: shows what the core decides and hands the window's
// events to the core. It decides nothing itself.
class Form1View : public AddonView, public Form1WindowEvents {
public:
    Form1View(HINSTANCE instance, unsigned timer1Milliseconds);

    // The core the window's events go to. REQUIRED before the message loop runs.
    void attach(AddonCore& core) { m_core = &core; }
    // The host's event deferral: while one of the window's own handlers runs (a click, a tick, a
    // box it opens), the host's events wait for it. nullptr: none (before the host exists and
    // after it is gone).
    void setEventDeferral(EventDeferral* deferral) { m_deferral = deferral; }
    Form1Window& window() { return m_window; }
    // The run's relay history, flushed every flushMilliseconds and when the window closes or
    // the session ends. nullptr: none.
    void setHistory(BackgroundHistory* history, unsigned flushMilliseconds);
    // Where the list's filter is remembered; the one remembered is handed to the core.
    // REQUIRES: attach first.
    void rememberFilterIn(RegistrySettingsStore& settings);

    // Where the filter is remembered: HKCU\Software\VB and VBA Program Settings\rwatch\history,
    // value filter ("all", "rf", "internet", "direct"), as the Linux window's "history/filter".
    static constexpr const char* kSettingsApplication = "rwatch";
    static constexpr const char* kFilterSection = "history";
    static constexpr const char* kFilterValue = "filter";

    // AddonView
    void setRows(std::vector<std::string> rows) override;
    void setRowHidden(int index, bool hidden) override;
    int rowCount() const override;
    std::string rowText(int index) const override;
    int selectedRow() const override;
    void selectRow(int index) override;
    void setListVisible(bool visible) override;
    void setButtonsEnabled(bool enabled) override;
    void setStatus(const std::string& text) override;
    void setLegend(
        const std::string& home, const std::string& digied, const std::string& igated) override;
    void setApplicationDir(const std::string& folder) override;
    bool logHeadersChecked() const override;
    void setTimerRunning(bool running) override;
    AddonMessageBox::Answer ask(const AddonMessageBox& box) override;
    void closeWindow() override;
    void quit(int exitCode) override;

    // Form1WindowEvents
    void listSelectionChanged() override;
    void listDoubleClicked() override;
    void displayClicked() override;
    void deleteClicked() override;
    void deleteAllClicked() override;
    void timerTicked() override;
    void aboutChosen() override;
    void listMenuRequested(POINT at) override;
    void historyFlushDue() override;
    void closeRequested() override;
    void sessionEnding() override;
    void detailsReady() override;

private:
    void showDetails(const std::string& row);
    // At close the last flush waits until the store has written it.
    enum class HistoryFlush { InTheBackground, AndWait };
    void flushHistory(HistoryFlush flush);

    Form1Window m_window;
    AddonCore* m_core = nullptr;
    EventDeferral* m_deferral = nullptr;
    BackgroundHistory* m_history = nullptr;
    RegistrySettingsStore* m_settings = nullptr;
    // Details made while a background lookup held the positions, waiting to be shown.
    std::optional<StationDetailsView> m_readyDetails;
};

// MessageBoxW's style for box: its buttons, icon and default button.
UINT messageBoxStyle(const AddonMessageBox& box);

} // namespace relaywatch
