#pragma once

#include "addon/AddonCore.h"
#include "addon/AddonView.h"
#include "app/Form1Ui.h"
#include "app/HeaderLog.h"
#include "app/MessageBoxes.h"
#include "app/QtAddonClock.h"
#include "app/QtBackgroundWork.h"
#include "app/QtStationListStore.h"
#include "app/StandardErrorReporter.h"
#include "history/BackgroundHistory.h"
#include "host/AddonRegistration.h"
#include "host/HostApplication.h"
#include "positions/PositionSearch.h"
#include "stations/StationTable.h"

#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace relaywatch {

class ListContextMenu;
class StationListModel;

// What the window needs from its creator.
struct Form1Setup {
    // Creates the host application (start-up step 1). May throw HostCallFailed or return
    // nullptr; either way start-up fails. REQUIRED.
    std::function<std::unique_ptr<HostApplication>()> createHost;
    // Position lookup for the map plot. REQUIRED; must outlive the window.
    PositionSearch* positions = nullptr;
    // A plot or relay coverage whose lookups would first read more than this many bytes of
    // position files (PositionSearch::bytesToRead) runs them on a worker thread, so the window
    // stays responsive; the plot follows when they are done.
    std::uint64_t backgroundLookupBytes = 4 << 20;
    // Writes the registration file (start-up step 5), given the application folder.
    // Empty: registerAddon with the host's per-user settings store.
    std::function<RegistrationOutcome(const std::string& applicationFolder, std::string* error)>
        registerAddon;
    // Application folder, the one that holds the executable; empty: the running executable's.
    QString applicationFolder;
    // Data folder, which holds rwatch.lst and rwatch.log; empty: the application folder.
    QString folder;
    // Time stamps of the header log, and the name of a list saved aside.
    QtAddonClock::Clock clock = &QDateTime::currentDateTime;
    // Format of the header log's time stamps.
    QLocale locale = QLocale::system();
    // Answers message boxes; empty shows them modally. Tests supply the answers here.
    MessageBoxHook messageBox;
    // Keeps relay history in rwatch.db beside rwatch.lst (rwatch does; off, history is kept
    // in memory for the run).
    bool keepHistory = false;
};

class Form1;

// The outcome of starting the window: the form, or why start-up failed.
struct Form1Start {
    std::unique_ptr<Form1> form; // null when start-up failed
    QString error; // set when start-up failed: why, without the program name
};

// The main window: the station list with its buttons, the legend and status strips, the
// logging switch, File > Exit and About, as a view over the add-on core (AddonCore), which owns
// the station table and the host objects and decides everything the controls show. The window
// places the controls, keeps the rows in their sorted order, converts the core's 8-bit texts
// for display, forwards its controls' events to the core, and gives the core Qt's timer,
// message boxes, files, clock and worker thread.
//
// When a host call fails the core reports it on standard error and in a message box, and the
// event loop is ended with exit code 1; the window then does nothing more.
class Form1 : public QMainWindow, private AddonView {
    Q_OBJECT

public:
    // Creates the window and runs the start-up sequence: host, map, application folder, list
    // file, registration file, BeaconNotify. The window is not shown. A failing host call
    // during start-up gives an error text and no form. REQUIRES: a QApplication exists.
    static Form1Start create(Form1Setup setup);

    // The folder of the running executable, without a trailing separator except at the root.
    static QString executableFolder();
    // The data folder for a --folder override (empty: the executable's folder), absolute and
    // without a trailing separator except at the root.
    static QString resolveDataFolder(const QString& folderOverride);

    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Rebuilds List1 from the table, keeping the selected position.
    void refreshList() { m_core->refreshList(); }
    // Reads the list file into the table (REQUIRES: an empty table) and the list.
    void loadList() { m_core->loadList(); }
    // Writes List1's rows to the list file, with BeaconNotify false meanwhile. False when the
    // file could not be written; the previous file is then left as it was. When the file could
    // not be read at start-up, the rows go to a file beside it instead (see savePath).
    bool saveList() { return m_core->saveList(); }
    // The periodic save: when the rows differ from what was last saved, writes them as saveList
    // does, but without moving the selection. False when a save was needed and failed.
    bool saveListIfChanged() { return m_core->saveListIfChanged(); }
    // Plots the selected row on the host's map; does nothing without a selection. When the
    // lookups have to read large position files first, they run on a worker thread and the
    // plot is drawn when they are done; plots asked for meanwhile follow in their order.
    void plotSelectedStation() { m_core->plotSelectedStation(); }
    // True while a plot waits for its lookups.
    bool plotPending() const { return m_core->plotPending(); }

    // The About box's text.
    static QString aboutText();

    // The selected row of List1, or -1.
    int selectedRow() const override;
    StationTable& stations() { return m_core->stations(); }
    // True once a host call failed; the window then does nothing more.
    bool hostFailed() const { return m_core->hostFailed(); }
    QString applicationFolder() const { return m_applicationFolder; }
    QString dataFolder() const { return m_dataFolder; }
    // Where saves go: rwatch.lst in the data folder, or, when it could not be read at start-up,
    // this run's own file beside it, so that what the unread file holds is never overwritten.
    QString savePath() const;
    // The program's exit status for how the list was kept: 0 when the last save put the table
    // in rwatch.lst, 1 when it failed or went to a file beside it.
    int exitStatus() const { return m_core->exitStatus(); }

    // The status line's caption.
    void setStatus(const std::string& text) override;

    // List1's context menu.
    ListContextMenu* listMenu() const { return m_listMenu; }
    AddonCore& core() { return *m_core; }
    // Opens the details of the station of row (non-modal; it closes itself), once no plot's
    // lookups run in the background. The positions it finds become history's last known ones.
    void showDetails(const std::string& row);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens rwatch.db and starts the flushes; before start-up.
    void startHistory();
    explicit Form1(Form1Setup setup);

    // AddonView
    void setRows(std::vector<std::string> rows) override;
    void setRowHidden(int index, bool hidden) override;
    int rowCount() const override;
    std::string rowText(int index) const override;
    void selectRow(int index) override;
    void setListVisible(bool visible) override;
    void setButtonsEnabled(bool enabled) override;
    void setLegend(
        const std::string& home, const std::string& digied, const std::string& igated) override;
    void setApplicationDir(const std::string& folder) override;
    bool logHeadersChecked() const override;
    void setTimerRunning(bool running) override;
    AddonMessageBox::Answer ask(const AddonMessageBox& box) override;
    void closeWindow() override;
    void quit(int exitCode) override;

    Form1Setup m_setup;
    Form1Ui m_ui;
    StationListModel* m_rows = nullptr;
    QString m_applicationFolder;
    QString m_dataFolder;
    bool m_listHadFocus = false;
    // The core's seams, made for the folders above.
    std::unique_ptr<QtStationListStore> m_listStore;
    std::unique_ptr<HeaderLog> m_log;
    QtAddonClock m_clock;
    QtBackgroundWork m_background;
    StandardErrorReporter m_errors;
    // Relay history in rwatch.db beside the list, written every half second.
    BackgroundHistory m_history;
    QTimer m_historyFlush;
    std::unique_ptr<AddonCore> m_core;
    ListContextMenu* m_listMenu = nullptr;
};

} // namespace relaywatch
