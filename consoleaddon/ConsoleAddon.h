#pragma once

#include "host/HostApplication.h"
#include "positions/PositionSearch.h"
#include "stations/StationReports.h"
#include "stations/StationTable.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace relaywatch {

// The add-on without its window, for a console: takes the host's beacons into the station
// table through the intake, plots one chosen station on the host's map, and keeps the station
// list file. What the window would show goes to out as lines ("status: ...", "home: ...").
//
// The header log "rwatch.log" is written only when asked for, as the window's "Log Packet
// Headers" is off at every start. Host calls that fail throw HostCallFailed out of the member that
// made them.
class ConsoleAddon : public HostApplicationEvents, public HostMapEvents, public StationReports {
public:
    // folder: the application folder, holding rwatch.lst. selected: the call sign whose row is
    // plotted (the window's selection); empty for none. endRun is called when the host closes
    // and should end the message loop the events arrive through.
    // logHeaders: whether "Log Packet Headers" is ticked.
    ConsoleAddon(HostApplication& host, PositionSearch& positions, std::string folder,
        std::string selected, bool logHeaders, std::ostream& out, std::function<void()> endRun);
    ~ConsoleAddon() override;

    // Connects the host's events, loads the list file and sets BeaconNotify true.
    void startUp();
    // What "Display On UI-View32" does: ShowMap, then the plot.
    void showMapAndPlot();
    // True once the host has said it is closing.
    bool closing() const { return m_closing; }
    // Saves the list (BeaconNotify false while it writes, true afterwards) and disconnects the
    // host's events. Returns false when the file could not be written.
    bool shutDown();
    // Saves the list without calling the host, after a host call failed. Once only, and only
    // once the list has been loaded: a start that failed earlier leaves the file alone.
    bool saveWithoutHost();

    const StationTable& stations() const { return m_stations; }
    // The list file's path.
    std::string listFilePath() const;

    // HostApplicationEvents
    void UIView32IsClosing() override;
    void NotifyBeaconData(HostStation& cStn) override;
    // HostMapEvents: both replot the selection, without ShowMap.
    void MapHasChanged() override;
    void MapRedrawn() override;

    // StationReports
    void logHeader(
        const std::string& kind, const std::string& callsign, const std::string& header) override;
    void setStatus(const std::string& text) override;

private:
    void loadList();
    bool writeList();
    void plotSelectedStation();
    void disconnect() noexcept;

    HostApplication& m_host;
    PositionSearch& m_positions;
    const std::string m_folder;
    const std::string m_selected;
    const bool m_logHeaders;
    bool m_logFailureReported = false;
    std::ostream& m_out;
    const std::function<void()> m_endRun;
    StationTable m_stations;
    bool m_connected = false;
    bool m_closing = false;
    bool m_listLoaded = false;
    bool m_saved = false;
};

// The list rows of the used slots in the order of the window's sorted list: case folded
// (ASCII letters), then by bytes.
std::vector<std::string> sortedRows(const StationTable& stations);

} // namespace relaywatch
