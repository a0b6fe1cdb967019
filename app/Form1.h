#pragma once

#include "AddonRegistration.h"
#include "Form1Ui.h"
#include "HeaderLog.h"
#include "HostApplication.h"
#include "HostMap.h"
#include "MessageBoxes.h"
#include "PositionSearch.h"
#include "StationReports.h"
#include "StationTable.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace relaywatch {

class HostCallFailed;
class StationListModel;

// What the window needs from its creator.
struct Form1Setup {
    // Creates the host application (start-up step 1). May throw HostCallFailed or return
    // nullptr; either way start-up fails. REQUIRED.
    std::function<std::unique_ptr<HostApplication>()> createHost;
    // Position lookup for the map plot. REQUIRED; must outlive the window.
    PositionSearch* positions = nullptr;
    // Writes the registration file (start-up step 5), given the application folder.
    // Empty: registerAddon with the host's per-user settings store.
    std::function<RegistrationOutcome(const std::string& applicationFolder, std::string* error)>
        registerAddon;
    // Application folder; empty means the folder of the executable.
    QString folder;
    // Time stamps of the header log.
    HeaderLog::Clock clock = &QDateTime::currentDateTime;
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

    // The application folder for a --folder override (empty: the executable's folder),
    // absolute and without a trailing separator except at the root.
    static QString resolveApplicationFolder(const QString& folderOverride);

    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Rebuilds List1 from the table, keeping the selected position.
    void refreshList();
    // Reads the list file into the table (REQUIRES: an empty table) and the list.
    void loadList();
    // Writes List1's rows to the list file, with BeaconNotify false meanwhile. False when the
    // file could not be written; the previous file is then left as it was.
    bool saveList();
    // Plots the selected row on the host's map; does nothing without a selection.
    void plotSelectedStation();

    // The About box's text.
    static QString aboutText();

    // The selected row of List1, or -1.
    int selectedRow() const;
    StationTable& stations() { return m_stations; }
    // True once a host call failed; the window then does nothing more.
    bool hostFailed() const { return m_hostFailed; }
    QString applicationFolder() const { return m_folder; }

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
    void showMapAndPlot();
    void enableButtons();
    void selectRow(int row);
    QString listFilePath() const;
    QMessageBox::StandardButton ask(const MessageBoxRequest& request);

    // Runs handler; a HostCallFailed from it ends the program.
    template <typename Handler> void guarded(Handler&& handler);
    // Ends the program after a failed host call, saving the list first.
    void endOnHostFailure(const HostCallFailed& failure);
    // Writes List1's rows to the list file through a safe replace; false on failure.
    bool writeListFile();

    Form1Setup m_setup;
    Form1Ui m_ui;
    StationListModel* m_rows = nullptr;
    StationTable m_stations;
    // Room for each beacon's cleaned header, kept so that its capacity is reused.
    std::string m_cleanedHeader;
    std::unique_ptr<HostApplication> mUIV;
    HostMap* mUivMap = nullptr;
    QString m_folder;
    QString m_saveError;
    std::unique_ptr<HeaderLog> m_log;
    bool m_unloaded = false;
    bool m_listWritten = false;
    bool m_hostFailed = false;
};

} // namespace relaywatch
