#pragma once

#include "app/Form1Ui.h"
#include "app/HeaderLog.h"
#include "app/MessageBoxes.h"
#include "host/AddonRegistration.h"
#include "host/HostApplication.h"
#include "host/HostMap.h"
#include "mapplot/PlotLookups.h"
#include "positions/PositionSearch.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <QFutureWatcher>
#include <QLocale>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace relaywatch {

class HostCallFailed;
class StationListKeeper;
class StationListModel;

// What the window needs from its creator.
struct Form1Setup {
    // Creates the host application (start-up step 1). May throw HostCallFailed or return
    // nullptr; either way start-up fails. REQUIRED.
    std::function<std::unique_ptr<HostApplication>()> createHost;
    // Position lookup for the map plot. REQUIRED; must outlive the window.
    PositionSearch* positions = nullptr;
    // A plot whose lookups would first read more than this many bytes of position files
    // (PositionSearch::bytesToRead) runs them on a worker thread, so the window stays
    // responsive; the plot follows when they are done.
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
    HeaderLog::Clock clock = &QDateTime::currentDateTime;
    // Format of the header log's time stamps.
    QLocale locale = QLocale::system();
    // Answers message boxes; empty shows them modally. Tests supply the answers here.
    MessageBoxHook messageBox;
};

class Form1;

// The outcome of starting the window: the form, or why start-up failed.
struct Form1Start {
    std::unique_ptr<Form1> form; // null when start-up failed
    QString error; // set when start-up failed: why, without the program name
};

// The main window: the station list with its buttons, the legend and status strips, the
// logging switch, File > Exit and About. It owns the station table and the host objects and
// runs start-up and shut-down.
//
// Every handler that calls the host ends the program when a call fails: the failure is
// reported on standard error and in a message box, the event loop is ended with exit code 1
// and nothing more is done but saving the list without the host's help.
class Form1 : public QMainWindow,
              public HostApplicationEvents,
              public HostMapEvents,
              public StationReports {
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
    void refreshList();
    // Reads the list file into the table (REQUIRES: an empty table) and the list.
    void loadList();
    // Writes List1's rows to the list file, with BeaconNotify false meanwhile. False when the
    // file could not be written; the previous file is then left as it was. When the file could
    // not be read at start-up, the rows go to a file beside it instead (see savePath).
    bool saveList();
    // The periodic save: when the rows differ from what was last saved, writes them as saveList
    // does, but without moving the selection. False when a save was needed and failed.
    bool saveListIfChanged();
    // Plots the selected row on the host's map; does nothing without a selection. When the
    // lookups have to read large position files first, they run on a worker thread and the
    // plot is drawn when they are done; plots asked for meanwhile follow in their order.
    void plotSelectedStation();
    // True while a plot waits for its lookups.
    bool plotPending() const { return m_lookingUp; }

    // The About box's text.
    static QString aboutText();

    // The selected row of List1, or -1.
    int selectedRow() const;
    StationTable& stations() { return m_stations; }
    // True once a host call failed; the window then does nothing more.
    bool hostFailed() const { return m_hostFailed; }
    QString applicationFolder() const { return m_applicationFolder; }
    QString dataFolder() const { return m_dataFolder; }
    // Where saves go: rwatch.lst in the data folder, or, when it could not be read at start-up,
    // this run's own file beside it, so that what the unread file holds is never overwritten.
    QString savePath() const;
    // The program's exit status for how the list was kept: 0 when the last save put the table
    // in rwatch.lst, 1 when it failed or went to a file beside it.
    int exitStatus() const;

    // HostApplicationEvents
    void UIView32IsClosing() override;
    void NotifyBeaconData(HostStation& cStn) override;
    // HostMapEvents
    void MapHasChanged() override;
    void MapRedrawn() override;
    // StationReports
    void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header) override;
    void setStatus(const std::string& text) override;
    void relayListFull(const std::string& callsign, std::size_t relays) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class UnloadReason { PersonClosed, HostClosing, SessionEnd };

    explicit Form1(Form1Setup setup);
    void startUp();

    // Saves the list, once, whoever asks first.
    void unload(UnloadReason reason);
    void unloadAndClose(UnloadReason reason);
    void showAbout();
    void deleteStation();
    void deleteAllStations();
    enum class PlotRequest { ShowMapAndPlot, Plot };
    // A plot asked for by a click or a map event; waits its turn behind a pending plot.
    void requestPlot(PlotRequest request);
    void drawPlot(const std::string& rowText, PositionSearch& positions);
    void plotLookedUp();
    void enableButtons();
    void disableButtons();
    void selectRow(int row);
    void Timer1Tick();
    QString listFilePath() const;
    // List1's rows as the list file's bytes; walking selects each row in turn.
    QByteArray rowsContent(bool walkSelection);
    void reportTableFull();
    QMessageBox::StandardButton ask(const MessageBoxRequest& request);

    // Runs handler; a HostCallFailed from it ends the program.
    template <typename Handler> void guarded(Handler&& handler);
    // Ends the program after a failed host call, saving the list first.
    void endOnHostFailure(const HostCallFailed& failure);
    // Writes content to savePath through a safe replace; false on failure, reported on
    // standard error (a repeat of the last reported failure only when reportRepeats).
    bool writeListFile(const QByteArray& content, bool reportRepeats);

    Form1Setup m_setup;
    Form1Ui m_ui;
    StationListModel* m_rows = nullptr;
    StationTable m_stations;
    // Room for each beacon's cleaned header, kept so that its capacity is reused.
    std::string m_cleanedHeader;
    std::unique_ptr<HostApplication> mUIV;
    HostMap* mUivMap = nullptr;
    QString m_applicationFolder;
    QString m_dataFolder;
    std::unique_ptr<StationListKeeper> m_list;
    std::unique_ptr<HeaderLog> m_log;
    bool m_unloaded = false;
    bool m_hostFailed = false;
    bool m_tableFullReported = false;
    // The plot waiting for its lookups, and the requests made meanwhile.
    QFutureWatcher<std::shared_ptr<LookedUpPositions>> m_lookups;
    bool m_lookingUp = false;
    std::string m_lookupRow;
    std::deque<PlotRequest> m_waitingPlots;
};

} // namespace relaywatch
