#pragma once

#include "addon/AddonClock.h"
#include "addon/AddonView.h"
#include "addon/BackgroundWork.h"
#include "addon/ErrorReporter.h"
#include "addon/HeaderLogAppender.h"
#include "addon/StationListStore.h"
#include "history/BackgroundHistory.h"
#include "history/HistoryFilter.h"
#include "history/RelayCoverage.h"
#include "history/RelayHistory.h"
#include "history/RememberedPositions.h"
#include "host/AddonRegistration.h"
#include "host/HostApplication.h"
#include "host/HostMap.h"
#include "positions/PositionSearch.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace relaywatch {

class CachedPositions;
class HeaderLogWriter;
class HostCallFailed;
class LookedUpPositions;
class StationListKeeper;

// What the core needs from the window that creates it. Every pointer is borrowed and REQUIRED:
// it must outlive the core.
struct AddonSetup {
    // Creates the host application (start-up step 1). May throw HostCallFailed or return
    // nullptr; either way start-up fails.
    std::function<std::unique_ptr<HostApplication>()> createHost;
    // Writes the registration file (start-up step 5), given the application folder; error
    // says why when it fails.
    std::function<RegistrationOutcome(const std::string& applicationFolder, std::string* error)>
        registerAddon;
    // The folder that holds the executable, as applicationDir shows it (8-bit, the
    // platform's separators, no trailing separator except at a root).
    std::string applicationFolder;
    // Position lookup for the map plot.
    PositionSearch* positions = nullptr;
    // A plot or relay coverage whose lookups would first read more than this many bytes of
    // position files (PositionSearch::bytesToRead) runs them through background, so the window
    // stays responsive; the plot follows when they are done.
    std::uint64_t backgroundLookupBytes = 4 << 20;
    BackgroundWork* background = nullptr;
    // rwatch.lst and the file a run saves aside to.
    StationListStore* listStore = nullptr;
    // rwatch.log.
    HeaderLogAppender* headerLog = nullptr;
    // Time stamps of the header log, and the name of a list saved aside.
    AddonClock* clock = nullptr;
    // What the status line does not carry.
    ErrorReporter* errors = nullptr;
    // Optional: relay history, fed with the beacons the table takes and told of Delete and
    // Delete All; nullptr for none. Its store and its flushes (at least every second) are the
    // window's.
    BackgroundHistory* history = nullptr;
    // Optional: seconds since 1970 UTC for history's times; empty for the system clock.
    std::function<std::int64_t()> utcNow;
};

// Form1's decisions without a toolkit: start-up and shut-down, the station table and the list
// file over a run, the 60 s tick, the status texts, the button rule, Delete and Delete All,
// the plot queue, the host's events and the header log. A window (AddonView) shows what the
// core decides and forwards its controls' events to the members below; the core connects
// itself to the host's events.
//
// Every member runs on the user-interface thread, one at a time. Every member that calls the
// host ends the program when a call fails: the failure is reported (errors and a message box),
// the list is saved without the host's help unless the file already holds it, the view's
// quit(1) is called, and from then on the core does nothing more.
class AddonCore : public HostApplicationEvents, public HostMapEvents, public StationReports {
public:
    // Timer1's interval.
    static constexpr int kTimerInterval = 60000; // milliseconds
    // The program's title: the window's caption and every message box's.
    static const char* const kTitle;
    // The About box's text, with the program's version.
    static std::string aboutText();

    // REQUIRES: view and every pointer of setup outlive the core. Nothing is called yet.
    AddonCore(AddonSetup setup, AddonView& view);
    // Disconnects the host's events and waits for background lookups (whose plot is dropped).
    ~AddonCore() override;
    AddonCore(const AddonCore&) = delete;
    AddonCore& operator=(const AddonCore&) = delete;

    // The start-up sequence: Timer1, host, map, applicationDir, list file, registration
    // file, BeaconNotify. Call once, before the window is shown. False when the host could not
    // be created, a host call failed, or setup lacks one of its required pointers (nothing else
    // fails start-up: files that cannot be read or written are reported and the run goes on);
    // error then says why, without the program's name, and the core must be destroyed unused.
    bool startUp(std::string& error);

    // Why the window unloads.
    enum class UnloadReason {
        PersonClosed, // File > Exit, close box: save failures are also shown in a box
        HostClosing, // UIView32IsClosing: saved, nothing asked
        SessionEnd, // log-off, shut-down, the program quitting: saved, nothing asked
    };
    // The unload: stops Timer1, rebuilds the list so stations heard since the last tick are
    // saved, saves it (saveList), and reports a list saved aside. Runs once, whoever asks
    // first; later calls do nothing. Never cancels the close.
    void unload(UnloadReason reason);
    // unload, then the view's closeWindow unless a host call failed meanwhile.
    void unloadAndClose(UnloadReason reason);

    // Events of the window's controls.
    // A row of List1 became selected (by the user or the program): enables the buttons.
    void rowSelected();
    // The selection was taken away (Ctrl+click on the selected row): disables the buttons.
    void selectionCleared();
    // Command1 and a double-click on a row: ShowMap, then the plot of the selected row.
    void displayOnHost();
    // Command2: frees the first used slot whose call sign is the selected row's key.
    void deleteStation();
    // Command3: asks "Delete All?" (Yes/No, stop icon, No the default) and frees every slot.
    void deleteAllStations();
    // menuAbout: the About box.
    void showAbout();
    // Timer1: rebuilds the list, then saves it when its rows differ from the file.
    void Timer1Tick();

    // Rebuilds List1 from the table, keeping the selected position (past the end: the last
    // row), and hides the rows of stations the history filter does not admit (a hidden row is
    // never selected; they are still saved). The buttons end enabled exactly when a row is
    // selected.
    void refreshList();
    // Reads the list file into the table and the list. REQUIRES: an empty table.
    void loadList();
    // Writes List1's rows to the list file, selecting each row in turn, with BeaconNotify
    // false meanwhile. False when the file could not be written; the previous file is then
    // left as it was. Host calls that fail throw HostCallFailed.
    bool saveList();
    // The periodic save: when the rows differ from what was last saved (or the last save
    // failed), writes them as saveList does, but without moving the selection. False when a
    // save was needed and failed. Host calls that fail throw HostCallFailed.
    bool saveListIfChanged();
    // Plots the selected row on the host's map (no ShowMap), or the relay coverage shown
    // (showRelayCoverage); does nothing without a selection. When the lookups have to read large
    // position files first, they run in the background and the plot is drawn when they are done;
    // plots asked for meanwhile follow in their order. Host calls that fail throw HostCallFailed.
    void plotSelectedStation();
    // True while a plot waits for its background lookups.
    bool plotPending() const;
    // Runs use with the position lookup once nothing uses it in the background: at once when no
    // lookup runs there, else after the plots waiting for it are drawn (dropped after the unload
    // or a host failure). For a station's details, on this thread: the answers are kept between
    // calls until the position files change, and the positions found become history's last
    // known ones.
    void withPositions(std::function<void(PositionSearch&)> use);

    // ShowMap, then every station relay carried (its name as history keeps it, "GATE9:" for an
    // IGate) that the filter admits, drawn on the host's map; the map's redraws draw it again
    // until Command1 or a double-click plots a row. Without history only the status says so.
    // Its lookups run in the background as a plot's do, when the position files to read are
    // large; it waits its turn behind a plot whose lookups run there.
    void showRelayCoverage(const std::string& relay);
    // The relay whose coverage the map shows, or empty.
    const std::string& coverageRelay() const { return m_coverageRelay; }
    // The filter of List1's rows and of relay coverage: the list is rebuilt with it and a
    // coverage shown is drawn again.
    void setHistoryFilter(HistoryFilter filter);
    HistoryFilter historyFilter() const { return m_filter; }
    // True when this run keeps relay history.
    bool hasHistory() const { return m_setup.history != nullptr; }
    // Runs use with this run's history once everything handed over is counted (nullptr without
    // history), on this thread: the views read history only through this. Positions found by
    // the core's plots and coverage are given to history as its stations' last known ones.
    void readHistory(const std::function<void(const RelayHistory*)>& use);
    // The position lookup of this run.
    PositionSearch* positions() const { return m_setup.positions; }

    StationTable& stations() { return m_stations; }
    const StationTable& stations() const { return m_stations; }
    // True once a host call failed; the core then does nothing more.
    bool hostFailed() const { return m_hostFailed; }
    // True once the unload has run.
    bool unloaded() const { return m_unloaded; }
    // Where saves go: rwatch.lst, or, when it could not be read at start-up, this run's own
    // file beside it, so that what the unread file holds is never overwritten. Empty before
    // start-up.
    std::string savePath() const;
    // The program's exit status for how the list was kept: 0 when the last save put the table
    // in rwatch.lst, 1 when it failed or went to a file beside it (or start-up did not run).
    int exitStatus() const;

    // HostApplicationEvents
    void UIView32IsClosing() override;
    void NotifyBeaconData(HostStation& cStn) override;
    // HostMapEvents: both plot the selected row again, without ShowMap.
    void MapHasChanged() override;
    void MapRedrawn() override;
    // StationReports: a header log line while Check1 is ticked; the status line.
    void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header) override;
    void setStatus(const std::string& text) override;
    // A station's relay list reached its bound: said once per station, where errors go.
    void relayListFull(const std::string& callsign, std::size_t relays) override;

private:
    enum class PlotRequest { ShowMapAndPlot, Plot };
    void requestPlot(PlotRequest request);
    void lookUpInBackground(std::vector<std::string> names);
    void plotLookedUp();
    void drawPlot(const std::string& rowText, PositionSearch& positions);
    void drawCoverage();
    void drawCoverage(RelayCoverage coverage, PositionSearch& positions);
    void remember(NotingPositions& noting);
    // Gives history what was found, as its stations' last known positions.
    void rememberPositions(std::vector<FoundPosition> found);
    void runPositionUsers();
    // The rows as the list file's bytes; walking selects each row in turn.
    std::string rowsContent(bool walkSelection);
    void reportTableFull();
    // Runs handler; a HostCallFailed from it ends the program.
    template <typename Handler> void guarded(Handler&& handler);
    void endOnHostFailure(const HostCallFailed& failure);

    AddonSetup m_setup;
    AddonView& m_view;
    StationTable m_stations;
    // Room for each beacon's cleaned header, kept so that its capacity is reused.
    std::string m_cleanedHeader;
    std::unique_ptr<HostApplication> mUIV;
    HostMap* mUivMap = nullptr;
    std::unique_ptr<StationListKeeper> m_list;
    std::unique_ptr<HeaderLogWriter> m_log;
    // The lookups of coverage and details, kept between redraws and openings.
    std::unique_ptr<CachedPositions> m_cachedPositions;
    // The plot or coverage waiting for its background lookups, and the requests made meanwhile.
    bool m_lookingUp = false;
    std::string m_lookupRow;
    bool m_lookupCoverage = false;
    RelayCoverage m_coverageLookedUp;
    std::shared_ptr<LookedUpPositions> m_lookedUp;
    std::deque<PlotRequest> m_waitingPlots;
    std::vector<std::function<void(PositionSearch&)>> m_positionUsers;
    std::string m_coverageRelay;
    HistoryFilter m_filter = HistoryFilter::All;
    bool m_unloaded = false;
    bool m_hostFailed = false;
    bool m_tableFullReported = false;
};

} // namespace relaywatch
