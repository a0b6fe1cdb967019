/*
 * Ties the host's events to the station table, the map plot and the list file. Beacons go from
 * NotifyBeaconData to takeBeacon, which is given this object to report to through logHeader and
 * setStatus. Both map events end in plotSelectedStation, which looks the chosen station up afresh
 * each time. A run starts with startUp and ends with shutDown, or with saveWithoutHost when
 * something threw; m_saved keeps the second from writing after the first has.
 */
#include "consoleaddon/ConsoleAddon.h"

#include "consoleaddon/HeaderLogFile.h"
#include "consoleaddon/ListFileStore.h"
#include "mapplot/RelayMapPlot.h"
#include "stations/BeaconIntake.h"
#include "stations/ListFileFormat.h"
#include "stations/RowText.h"

#include <algorithm>

namespace relaywatch {

namespace {

// Only A to Z change, so the order does not depend on the locale and other bytes stay as they are.
std::string folded(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::vector<std::string> sortedRows(const StationTable& stations)
{
    // Key first, row second: rows whose folded keys are equal are then ordered by their own bytes,
    // so "N0CALL" comes before "N0call".
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i) {
        if (stations.slot(i).inUse == kSlotUsed) {
            std::string row = rowText(stations.slot(i));
            std::string key = folded(row);
            rows.emplace_back(std::move(key), std::move(row));
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> sorted;
    sorted.reserve(rows.size());
    for (auto& row : rows)
        sorted.push_back(std::move(row.second));
    return sorted;
}

ConsoleAddon::ConsoleAddon(HostApplication& host, PositionSearch& positions, std::string folder,
    std::string selected, bool logHeaders, std::ostream& out, std::function<void()> endRun)
    : m_host(host)
    , m_positions(positions)
    , m_folder(std::move(folder))
    , m_selected(std::move(selected))
    , m_logHeaders(logHeaders)
    , m_out(out)
    , m_endRun(std::move(endRun))
{
}

ConsoleAddon::~ConsoleAddon()
{
    disconnect();
}

std::string ConsoleAddon::listFilePath() const
{
    return m_folder + "\\rwatch.lst";
}

void ConsoleAddon::startUp()
{
    // Set before the calls, so that if the second connection throws, disconnect still undoes the
    // first.
    m_connected = true;
    m_host.connectEvents(this);
    m_host.Map().connectEvents(this);
    loadList();
    m_listLoaded = true;
    // Comes last because loadList fills slots from 0 upwards without looking at what they already
    // hold.
    m_host.BeaconNotify(true);
}

void ConsoleAddon::loadList()
{
    std::string bytes;
    std::string error;
    const ListFileRead read = readListFile(listFilePath(), bytes, error);
    if (read == ListFileRead::Missing)
        return;
    if (read == ListFileRead::Failed) {
        m_out << "error: cannot read the station list " << listFilePath() << ": " << error
              << "; starting with an empty list\n";
        return;
    }
    // The slot count is passed along because the loop below fills one slot a line with no bound of
    // its own.
    const auto lines = parseListFile(bytes, StationTable::kSlotCount);
    std::int16_t n = 0;
    for (const ListFileLine& line : lines)
        m_stations.fillSlot(n++, line.callsign, line.relays);
    setStatus("Loaded " + std::to_string(n) + " Entries");
}

bool ConsoleAddon::writeList()
{
    // Set before the outcome is known: a save is tried once, and a host call that throws after it
    // does not lead to a second one.
    m_saved = true;
    std::string bytes;
    for (const std::string& row : sortedRows(m_stations))
        bytes += listFileLine(row);
    std::string error;
    if (!replaceListFile(listFilePath(), bytes, error)) {
        m_out << "error: cannot write the station list " << listFilePath() << ": " << error << "\n";
        return false;
    }
    return true;
}

bool ConsoleAddon::shutDown()
{
    // If this call throws, m_saved is still false, so saveWithoutHost can still write the list.
    m_host.BeaconNotify(false);
    const bool written = writeList();
    m_host.BeaconNotify(true);
    disconnect();
    return written;
}

bool ConsoleAddon::saveWithoutHost()
{
    // Before the list was loaded the table holds nothing of the user's: keep the file as it is.
    if (m_saved || !m_listLoaded)
        return true;
    return writeList();
}

void ConsoleAddon::disconnect() noexcept
{
    if (!m_connected)
        return;
    m_connected = false;
    // The host may be gone: a refusal to disconnect changes nothing for us.
    try {
        // Each call has its own try block, so a map that refuses does not keep the host's own
        // events connected.
        m_host.Map().connectEvents(nullptr);
    } catch (...) {
    }
    try {
        m_host.connectEvents(nullptr);
    } catch (...) {
    }
}

void ConsoleAddon::UIView32IsClosing()
{
    // Only asks the message loop to end; the list is saved later by shutDown, outside the host's
    // event.
    m_closing = true;
    m_out << "host closing\n";
    if (m_endRun)
        m_endRun();
}

void ConsoleAddon::NotifyBeaconData(HostStation& cStn)
{
    // The host is asked in a fixed order: Admit, then Header, then Callsign.
    const std::int32_t admit = cStn.Admit();
    const std::string header = cStn.Header();
    const std::string callsign = cStn.Callsign();
    // The values come from locals because C++ does not fix the order in which arguments are
    // evaluated.
    takeBeacon(m_stations, admit, callsign, header, *this);
}

void ConsoleAddon::MapHasChanged()
{
    MapRedrawn();
}

void ConsoleAddon::MapRedrawn()
{
    plotSelectedStation();
}

void ConsoleAddon::showMapAndPlot()
{
    m_host.ShowMap();
    plotSelectedStation();
}

void ConsoleAddon::plotSelectedStation()
{
    // No selection and an unknown station both give a negative index and leave by the same return.
    const std::int16_t index = m_selected.empty() ? -1 : m_stations.findStation(m_selected);
    if (index < 0)
        return;
    // The namespace is needed: a bare name would find this member function, which takes no
    // arguments.
    const PlotCaptions captions = relaywatch::plotSelectedStation(
        rowText(m_stations.slot(index)), m_host.Map(), m_positions);
    m_out << "status: " << captions.status << "\n"
          << "home: " << captions.home << "\n"
          << "digied: " << captions.digied << "\n"
          << "igated: " << captions.igated << "\n";
}

void ConsoleAddon::logHeader(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    if (!m_logHeaders)
        return;
    const std::string path = m_folder + "\\rwatch.log";
    std::string error;
    // A log that cannot be written never stops the intake; the first failure is reported.
    if (!appendHeaderLog(path, generalDateNow(), kind, callsign, header, error)
        && !m_logFailureReported) {
        // Never cleared, so a run prints one error at most, while later headers are still tried.
        m_logFailureReported = true;
        m_out << "error: cannot write the header log " << path << ": " << error << "\n";
    }
}

void ConsoleAddon::setStatus(const std::string& text)
{
    m_out << "status: " << text << "\n";
}

} // namespace relaywatch
