#include "addon/AddonCore.h"

#include "history/CachedPositions.h"
#include "history/HistoryIntake.h"

#include "addon/HeaderLogWriter.h"
#include "addon/StationListKeeper.h"
#include "host/HostErrors.h"
#include "mapplot/PlotLookups.h"
#include "mapplot/RelayMapPlot.h"
#include "stations/BeaconIntake.h"
#include "stations/ListFileFormat.h"
#include "stations/RowText.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#ifndef RELAYWATCH_VERSION
#error "RELAYWATCH_VERSION must be defined by the build"
#endif

namespace relaywatch {

const char* const AddonCore::kTitle = "Relaywatch?";

std::string AddonCore::aboutText()
{
    return "Relaywatch? V" RELAYWATCH_VERSION " By Orrinfold";
}

AddonCore::AddonCore(AddonSetup setup, AddonView& view)
    : m_setup(std::move(setup))
    , m_view(view)
{
    if (m_setup.positions)
        m_cachedPositions = std::make_unique<CachedPositions>(*m_setup.positions);
}

AddonCore::~AddonCore()
{
    // The lookups use the position search, which outlives the core, and nothing of it.
    if (m_setup.background)
        m_setup.background->cancelAndWait();
    // Nothing the host raises from now on may reach a core being destroyed.
    try {
        if (mUivMap)
            mUivMap->connectEvents(nullptr);
        if (mUIV)
            mUIV->connectEvents(nullptr);
    } catch (const HostCallFailed&) {
    }
}

bool AddonCore::startUp(std::string& error)
{
    if (!m_setup.positions || !m_setup.background || !m_setup.listStore || !m_setup.headerLog
        || !m_setup.clock || !m_setup.errors || !m_setup.registerAddon) {
        error = "cannot start: the add-on is not fully set up";
        return false;
    }
    try {
        m_view.setTimerRunning(true);

        mUIV = m_setup.createHost ? m_setup.createHost() : nullptr;
        if (!mUIV)
            throw HostCallFailed("the host application could not be created");
        mUIV->connectEvents(this);

        mUivMap = &mUIV->Map();
        mUivMap->connectEvents(this);

        m_view.setApplicationDir(m_setup.applicationFolder);
        m_log = std::make_unique<HeaderLogWriter>(
            *m_setup.headerLog, *m_setup.clock, *m_setup.errors);
        m_list = std::make_unique<StationListKeeper>(
            *m_setup.listStore, *m_setup.clock, *m_setup.errors);
        loadList();

        std::string why;
        if (m_setup.registerAddon(m_setup.applicationFolder, &why) == RegistrationOutcome::Failed)
            m_setup.errors->report("cannot write the registration file: " + why);

        mUIV->BeaconNotify(true);
    } catch (const HostCallFailed& failure) {
        error = std::string("cannot start: ") + failure.what();
        return false;
    }
    return true;
}

template <typename Handler> void AddonCore::guarded(Handler&& handler)
{
    if (m_hostFailed)
        return;
    try {
        handler();
    } catch (const HostCallFailed& failure) {
        endOnHostFailure(failure);
    }
}

void AddonCore::endOnHostFailure(const HostCallFailed& failure)
{
    m_hostFailed = true;
    m_view.setTimerRunning(false);
    // The host is gone, but what was recorded is not: save it without calling the host,
    // unless the file already holds it.
    m_unloaded = true;
    refreshList();
    if (m_list) {
        std::string content = rowsContent(false);
        if (m_list->saveDue(content))
            m_list->save(std::move(content), true);
    }
    const std::string reason = failure.what();
    const std::string text = "A call to the host failed: " + reason + "\nRelaywatch ends.";
    m_setup.errors->report("A call to the host failed: " + reason + "; Relaywatch ends.");
    m_view.ask({ kTitle, text, AddonMessageBox::Icon::Stop, AddonMessageBox::Buttons::Ok,
        AddonMessageBox::Answer::Ok });
    m_view.quit(1);
}

int AddonCore::exitStatus() const
{
    return m_list ? m_list->exitStatus() : 1;
}

std::string AddonCore::savePath() const
{
    return m_list ? m_list->savePath() : std::string();
}

void AddonCore::rowSelected()
{
    m_view.setButtonsEnabled(true);
}

void AddonCore::selectionCleared()
{
    // A row deselected leaves nothing for the buttons to act on.
    if (m_view.selectedRow() == -1)
        m_view.setButtonsEnabled(false);
}

void AddonCore::refreshList()
{
    const int remembered = m_view.selectedRow();
    m_view.setListVisible(false);
    m_view.setRows({});
    m_view.setButtonsEnabled(false);

    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(m_stations.usedCount()));
    for (std::int16_t index = 0; index < StationTable::kSlotCount; ++index) {
        const StationEntry& entry = m_stations.slot(index);
        if (entry.inUse == kSlotUsed)
            rows.push_back(rowText(entry));
    }
    m_view.setRows(std::move(rows));

    // The filter hides the stations it does not admit; they stay rows, so saves keep them.
    const int count = m_view.rowCount();
    std::vector<bool> hidden;
    if (m_filter != HistoryFilter::All) {
        hidden.resize(static_cast<std::size_t>(count));
        readHistory([&](const RelayHistory* history) {
            for (int row = 0; row < count; ++row) {
                const std::string callsign = splitRow(m_view.rowText(row)).callsign;
                const StationHistory* station = history ? history->station(callsign) : nullptr;
                hidden[static_cast<std::size_t>(row)] = !admits(m_filter, station);
            }
        });
        for (int row = 0; row < count; ++row) {
            if (hidden[static_cast<std::size_t>(row)])
                m_view.setRowHidden(row, true);
        }
    }
    const auto shown
        = [&hidden](int row) { return hidden.empty() || !hidden[static_cast<std::size_t>(row)]; };

    // The selection follows the position; past the end it falls back to the last row. A
    // hidden row is never selected: the nearest shown one after it is, else before it.
    if (remembered != -1 && count > 0) {
        int row = std::min(remembered, count - 1);
        int next = row;
        while (next < count && !shown(next))
            ++next;
        if (next == count) {
            next = row;
            while (next >= 0 && !shown(next))
                --next;
        }
        if (next >= 0) {
            m_view.selectRow(next);
            m_view.setButtonsEnabled(true);
        }
    }
    m_view.setListVisible(true);
}

void AddonCore::loadList()
{
    if (!m_list || !m_list->listExists())
        return;
    m_view.setRows({});
    m_view.setListVisible(false);

    ListStoreRead read = m_list->load(StationTable::kSlotCount);
    // A file gone since it was looked for starts empty, as a missing one does.
    if (read.outcome != ListStoreRead::Outcome::Loaded) {
        m_view.setListVisible(true);
        return;
    }
    std::int16_t n = 0;
    for (ListFileLine& line : read.stations) {
        m_stations.fillSlot(n, std::move(line.callsign), std::move(line.relays));
        ++n;
    }
    m_view.setListVisible(true);
    setStatus("Loaded " + std::to_string(n) + " Entries");
    refreshList();
    // No periodic save until the table changes.
    m_list->setSaved(rowsContent(false));
}

std::string AddonCore::rowsContent(bool walkSelection)
{
    // The list's text is as big as its rows: room for all of it up front, so that building it
    // never holds a grown copy beside the one outgrown.
    const int count = m_view.rowCount();
    const std::size_t lineEnd = listFileLine({}).size();
    std::size_t bytes = 0;
    for (int row = 0; row < count; ++row)
        bytes += m_view.rowText(row).size() + lineEnd;
    std::string content;
    content.reserve(bytes);
    if (walkSelection)
        m_view.setListVisible(false);
    for (int row = 0; row < count; ++row) {
        int written = row;
        if (walkSelection) {
            m_view.selectRow(row);
            m_view.setButtonsEnabled(true);
            written = m_view.selectedRow();
        }
        content += listFileLine(m_view.rowText(written));
    }
    if (walkSelection)
        m_view.setListVisible(true);
    return content;
}

bool AddonCore::saveList()
{
    mUIV->BeaconNotify(false);
    // The shut-down save selects each row in turn and writes the selected row, as the window
    // always has: afterwards the last row is selected and the buttons are enabled. The periodic
    // save reads the rows instead, since it must not move the selection under the user.
    const bool saved = m_list->save(rowsContent(true), true);
    mUIV->BeaconNotify(true);
    return saved;
}

bool AddonCore::saveListIfChanged()
{
    std::string content = rowsContent(false);
    if (!m_list->saveDue(content))
        return true;
    mUIV->BeaconNotify(false);
    const bool saved = m_list->save(std::move(content), false);
    mUIV->BeaconNotify(true);
    return saved;
}

void AddonCore::Timer1Tick()
{
    refreshList();
    guarded([this] { saveListIfChanged(); });
}

void AddonCore::displayOnHost()
{
    guarded([this] {
        m_coverageRelay.clear();
        requestPlot(PlotRequest::ShowMapAndPlot);
    });
}

void AddonCore::showRelayCoverage(const std::string& relay)
{
    if (m_hostFailed || m_unloaded || relay.empty())
        return;
    if (!m_setup.history) {
        m_view.setStatus("No relay history in this run");
        return;
    }
    guarded([this, &relay] {
        m_coverageRelay = relay;
        requestPlot(PlotRequest::ShowMapAndPlot);
    });
}

void AddonCore::setHistoryFilter(HistoryFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // Before start-up there are no rows yet.
    if (m_list && !m_hostFailed && !m_unloaded)
        refreshList();
    if (!m_coverageRelay.empty() && !m_lookingUp && !m_hostFailed && !m_unloaded)
        guarded([this] { drawCoverage(); });
}

void AddonCore::drawCoverage()
{
    RelayCoverage coverage = m_setup.history->read([this](const RelayHistory& history) {
        return coveredStations(history, m_coverageRelay, m_filter);
    });
    // A relay that carried thousands of stations is looked up many times over at each redraw:
    // the answers are kept until the position files change.
    if (m_cachedPositions->refresh() <= m_setup.backgroundLookupBytes) {
        drawCoverage(std::move(coverage), *m_cachedPositions);
        return;
    }
    // Large files changed: read them in the background, as a plot does.
    m_lookupCoverage = true;
    std::vector<std::string> names = coverageLookupNames(coverage);
    m_coverageLookedUp = std::move(coverage);
    lookUpInBackground(std::move(names));
}

void AddonCore::drawCoverage(RelayCoverage coverage, PositionSearch& positions)
{
    NotingPositions noting(positions);
    m_setup.history->read([&coverage, &noting](const RelayHistory& history) {
        locateCoverage(coverage, history, &noting);
    });
    const PlotCaptions captions = relaywatch::plotRelayCoverage(coverage, *mUivMap);
    m_view.setStatus(captions.status);
    m_view.setLegend(captions.home, captions.digied, captions.igated);
    remember(noting);
}

void AddonCore::remember(NotingPositions& noting)
{
    rememberPositions(noting.take());
}

void AddonCore::rememberPositions(std::vector<FoundPosition> found)
{
    if (m_setup.history)
        m_setup.history->rememberPositions(
            std::move(found), m_setup.utcNow ? m_setup.utcNow() : std::time(nullptr));
}

void AddonCore::readHistory(const std::function<void(const RelayHistory*)>& use)
{
    if (!m_setup.history) {
        use(nullptr);
        return;
    }
    m_setup.history->read([&use](const RelayHistory& history) { use(&history); });
}

void AddonCore::requestPlot(PlotRequest request)
{
    if (m_lookingUp) {
        m_waitingPlots.push_back(request);
        return;
    }
    if (request == PlotRequest::ShowMapAndPlot)
        mUIV->ShowMap();
    plotSelectedStation();
}

bool AddonCore::plotPending() const
{
    return m_lookingUp;
}

void AddonCore::plotSelectedStation()
{
    if (m_lookingUp) {
        m_waitingPlots.push_back(PlotRequest::Plot);
        return;
    }
    if (!m_coverageRelay.empty() && m_setup.history) {
        drawCoverage();
        return;
    }
    const int row = m_view.selectedRow();
    if (row == -1)
        return;
    std::string rowText = m_view.rowText(row);
    PositionSearch& positions = *m_setup.positions;
    if (positions.bytesToRead() <= m_setup.backgroundLookupBytes) {
        drawPlot(rowText, positions);
        return;
    }
    // The plot's lookups run right here as a rule. When the position files have changed and
    // are large, reading them would freeze the window, so the same lookups, in the same
    // order, run in the background and the plot follows when their answers are in: the host
    // then gets the same calls from this thread, only later. Nothing else uses the position
    // search meanwhile; plots asked for wait their turn.
    m_lookupCoverage = false;
    m_lookupRow = std::move(rowText);
    lookUpInBackground(plotLookupNames(m_lookupRow));
}

void AddonCore::lookUpInBackground(std::vector<std::string> names)
{
    m_lookingUp = true;
    m_lookedUp.reset();
    auto answers = std::make_shared<std::shared_ptr<LookedUpPositions>>();
    m_setup.background->start(
        [answers, names = std::move(names), search = m_setup.positions] {
            *answers
                = std::make_shared<LookedUpPositions>(LookedUpPositions::lookUp(names, *search));
        },
        [this, answers] {
            m_lookedUp = std::move(*answers);
            plotLookedUp();
        });
}

void AddonCore::plotLookedUp()
{
    m_lookingUp = false;
    const std::shared_ptr<LookedUpPositions> answers = std::move(m_lookedUp);
    // Once the window has been unloaded the host may be going: no more drawing on its map.
    if (m_unloaded || !answers) {
        m_waitingPlots.clear();
        m_positionUsers.clear();
        return;
    }
    // Both draw what the background looked up, and give history what it found.
    guarded([this, &answers] {
        if (m_lookupCoverage)
            drawCoverage(std::exchange(m_coverageLookedUp, {}), *answers);
        else
            drawPlot(m_lookupRow, *answers);
    });
    // The requests made meanwhile, in order, until one of them has to wait again.
    while (!m_waitingPlots.empty() && !m_lookingUp && !m_hostFailed) {
        const PlotRequest next = m_waitingPlots.front();
        m_waitingPlots.pop_front();
        guarded([this, next] { requestPlot(next); });
    }
    if (m_hostFailed) {
        m_waitingPlots.clear();
        m_positionUsers.clear();
    }
    if (!m_lookingUp)
        runPositionUsers();
}

void AddonCore::withPositions(std::function<void(PositionSearch&)> use)
{
    if (m_hostFailed || m_unloaded || !use)
        return;
    m_positionUsers.push_back(std::move(use));
    if (!m_lookingUp)
        runPositionUsers();
}

void AddonCore::runPositionUsers()
{
    // Each may plot, and a plot may have to wait for the background again.
    while (!m_positionUsers.empty() && !m_lookingUp && !m_hostFailed) {
        const std::function<void(PositionSearch&)> use = std::move(m_positionUsers.front());
        m_positionUsers.erase(m_positionUsers.begin());
        m_cachedPositions->refresh();
        NotingPositions noting(*m_cachedPositions);
        use(noting);
        remember(noting);
    }
}

void AddonCore::drawPlot(const std::string& rowText, PositionSearch& positions)
{
    NotingPositions noting(positions);
    const PlotCaptions captions = relaywatch::plotSelectedStation(rowText, *mUivMap, noting);
    m_view.setStatus(captions.status);
    m_view.setLegend(captions.home, captions.digied, captions.igated);
    remember(noting);
}

void AddonCore::deleteStation()
{
    const int row = m_view.selectedRow();
    if (row == -1)
        return;
    const RowParts parts = splitRow(m_view.rowText(row));
    if (m_stations.deleteStation(parts.callsign)) {
        if (m_setup.history)
            m_setup.history->deleteStation(parts.callsign);
        refreshList();
    }
}

void AddonCore::deleteAllStations()
{
    if (m_view.selectedRow() == -1)
        return;
    const AddonMessageBox::Answer answer
        = m_view.ask({ "Delete All", "Delete All?", AddonMessageBox::Icon::Stop,
            AddonMessageBox::Buttons::YesNo, AddonMessageBox::Answer::No });
    if (answer != AddonMessageBox::Answer::Yes)
        return;
    m_stations.deleteAll();
    if (m_setup.history)
        m_setup.history->deleteAll();
    refreshList();
}

void AddonCore::showAbout()
{
    m_view.ask({ kTitle, aboutText(), AddonMessageBox::Icon::None, AddonMessageBox::Buttons::Ok,
        AddonMessageBox::Answer::Ok });
}

void AddonCore::unload(UnloadReason reason)
{
    guarded([this, reason] {
        if (m_unloaded)
            return;
        m_unloaded = true;
        m_view.setTimerRunning(false);
        // History is written on threads of its own: handed over first, it is counted and
        // written while the list is saved, instead of after.
        if (m_setup.history)
            m_setup.history->flush();
        if (!m_list)
            return;
        // Stations heard since the last tick are in the table only: show them so they are
        // saved.
        refreshList();
        const bool saved = saveList();
        const std::string aside = saved ? m_list->asideNotice() : std::string();
        if (!aside.empty())
            m_setup.errors->report(aside);
        if (reason != UnloadReason::PersonClosed)
            return;
        if (!saved)
            m_view.ask({ kTitle, m_list->error() + "\nThe previous file is kept.",
                AddonMessageBox::Icon::Warning, AddonMessageBox::Buttons::Ok,
                AddonMessageBox::Answer::Ok });
        else if (!aside.empty())
            m_view.ask({ kTitle, aside + ".", AddonMessageBox::Icon::Warning,
                AddonMessageBox::Buttons::Ok, AddonMessageBox::Answer::Ok });
    });
}

void AddonCore::unloadAndClose(UnloadReason reason)
{
    unload(reason);
    if (!m_hostFailed)
        m_view.closeWindow();
}

void AddonCore::UIView32IsClosing()
{
    unloadAndClose(UnloadReason::HostClosing);
}

void AddonCore::NotifyBeaconData(HostStation& cStn)
{
    guarded([this, &cStn] {
        const std::int32_t admit = cStn.Admit();
        const std::string& header = cStn.Header();
        const std::string& callsign = cStn.Callsign();
        const bool full = m_stations.findFreeSlot() < 0;
        if (m_setup.history)
            takeBeaconWithHistory(m_stations, *m_setup.history, admit, callsign, header, *this,
                m_cleanedHeader, m_setup.utcNow ? m_setup.utcNow() : std::time(nullptr));
        else
            takeBeacon(m_stations, admit, callsign, header, *this, m_cleanedHeader);
        if (full && !m_tableFullReported && isAdmittedBeacon(admit, header)
            && m_stations.findStation(callsign) < 0)
            reportTableFull();
    });
}

void AddonCore::reportTableFull()
{
    // The table drops new stations without a word on the status line; say it once.
    m_tableFullReported = true;
    m_setup.errors->report("station table full: " + std::to_string(StationTable::kSlotCount)
        + " stations; new stations are not recorded");
}

void AddonCore::MapHasChanged()
{
    MapRedrawn();
}

void AddonCore::MapRedrawn()
{
    guarded([this] { requestPlot(PlotRequest::Plot); });
}

void AddonCore::logHeader(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    if (m_view.logHeadersChecked() && m_log)
        m_log->append(kind, callsign, header);
}

void AddonCore::setStatus(const std::string& text)
{
    m_view.setStatus(text);
}

void AddonCore::relayListFull(const std::string& callsign, std::size_t relays)
{
    m_setup.errors->report("the relay list of " + callsign + " is full (" + std::to_string(relays)
        + " relays): new relays of this station are not recorded, its beacons still are");
}

} // namespace relaywatch
