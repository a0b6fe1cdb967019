/*
 * Passes the core's wishes to the window and the window's events to the core, and keeps the little
 * state that spans two events. Core calls made by the event handlers themselves run under an
 * EventDeferral scope, and m_core is used without a null check, so attach has to come first. A
 * details request takes the longest path: the menu handler picks the row, showDetails asks for the
 * position search, stores the finished view in m_readyDetails and posts a message, and
 * detailsReady opens the dialog.
 */
#include "windows/Form1View.h"

#include "history/StationDetailsRows.h"
#include "windows/DetailsDialog.h"
#include "windows/Form1ControlIds.h"
#include "windows/HostText.h"
#include "windows/ListMenu.h"

namespace relaywatch {

namespace {

// The core's line ends ("\n") as the box shows them.
std::wstring boxText(const std::string& text)
{
    // "A\nB" comes out as "A\r\nB".
    std::wstring shown;
    for (wchar_t c : hostTextToWide(text)) {
        if (c == L'\n')
            shown += L'\r';
        shown += c;
    }
    return shown;
}

} // namespace

UINT messageBoxStyle(const AddonMessageBox& box)
{
    UINT style = box.buttons == AddonMessageBox::Buttons::YesNo ? MB_YESNO : MB_OK;
    if (box.icon == AddonMessageBox::Icon::Stop)
        style |= MB_ICONSTOP;
    else if (box.icon == AddonMessageBox::Icon::Warning)
        style |= MB_ICONWARNING;
    // No is the second button of a Yes/No box, so this makes Enter answer No; without the flag the
    // first button, Yes, is the default.
    if (box.buttons == AddonMessageBox::Buttons::YesNo
        && box.defaultAnswer == AddonMessageBox::Answer::No)
        style |= MB_DEFBUTTON2;
    return style;
}

// Creating the window sends messages while m_core and the other members declared after m_window
// are still uninitialised, so Form1Window's constructor must not raise an event.
Form1View::Form1View(HINSTANCE instance, unsigned timer1Milliseconds)
    : m_window(instance, *this, timer1Milliseconds)
{
}

void Form1View::setRows(std::vector<std::string> rows)
{
    // Clearing also drops the hidden marks and the selection. The list sorts as rows are added, so
    // a row's index need not match its place in rows.
    m_window.clearRows();
    for (const std::string& row : rows)
        m_window.addRow(row);
}

void Form1View::setRowHidden(int index, bool hidden)
{
    m_window.setRowHidden(index, hidden);
}

void Form1View::setHistory(BackgroundHistory* history, unsigned flushMilliseconds)
{
    // A later nullptr leaves the window's flush timer running; flushHistory then returns at its
    // null check.
    m_history = history;
    if (history)
        m_window.startHistoryFlushes(flushMilliseconds);
}

void Form1View::rememberFilterIn(RegistrySettingsStore& settings)
{
    m_settings = &settings;
    const std::string remembered
        = settings.readText(kSettingsApplication, kFilterSection, kFilterValue, "");
    m_core->setHistoryFilter(filterFromName(remembered).value_or(HistoryFilter::All));
}

void Form1View::flushHistory(HistoryFlush flush)
{
    if (!m_history)
        return;
    if (flush == HistoryFlush::AndWait)
        m_history->flushAndWait();
    else
        m_history->flush();
}

int Form1View::rowCount() const
{
    return m_window.rowCount();
}

std::string Form1View::rowText(int index) const
{
    return m_window.rowText(index);
}

int Form1View::selectedRow() const
{
    return m_window.selectedRow();
}

void Form1View::selectRow(int index)
{
    m_window.selectRow(index);
}

void Form1View::setListVisible(bool visible)
{
    m_window.setListVisible(visible);
}

void Form1View::setButtonsEnabled(bool enabled)
{
    m_window.setButtonsEnabled(enabled);
}

void Form1View::setStatus(const std::string& text)
{
    m_window.setStatus(text);
}

void Form1View::setLegend(
    const std::string& home, const std::string& digied, const std::string& igated)
{
    m_window.setLegend(home, digied, igated);
}

void Form1View::setApplicationDir(const std::string& folder)
{
    m_window.setApplicationDir(folder);
}

bool Form1View::logHeadersChecked() const
{
    return m_window.logging();
}

void Form1View::setTimerRunning(bool running)
{
    m_window.setTimerRunning(running);
}

AddonMessageBox::Answer Form1View::ask(const AddonMessageBox& box)
{
    const int answer
        = m_window.messageBox(boxText(box.text), hostTextToWide(box.title), messageBoxStyle(box));
    if (box.buttons == AddonMessageBox::Buttons::Ok)
        return AddonMessageBox::Answer::Ok;
    if (answer == IDYES)
        return AddonMessageBox::Answer::Yes;
    if (answer == IDNO)
        return AddonMessageBox::Answer::No;
    // Reached when the box returned neither button's id, as when MessageBoxW fails and returns 0.
    return box.defaultAnswer;
}

void Form1View::closeWindow()
{
    m_window.destroy();
}

void Form1View::quit(int exitCode)
{
    PostQuitMessage(exitCode);
}

void Form1View::listSelectionChanged()
{
    const EventDeferral::Scope busy(m_deferral);
    if (m_window.selectedRow() >= 0)
        m_core->rowSelected();
    else
        m_core->selectionCleared();
}

void Form1View::listDoubleClicked()
{
    const EventDeferral::Scope busy(m_deferral);
    if (m_window.selectedRow() >= 0)
        m_core->displayOnHost();
}

void Form1View::displayClicked()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->displayOnHost();
}

void Form1View::deleteClicked()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->deleteStation();
}

void Form1View::deleteAllClicked()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->deleteAllStations();
}

void Form1View::timerTicked()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->Timer1Tick();
}

void Form1View::aboutChosen()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->showAbout();
}

void Form1View::listMenuRequested(POINT at)
{
    // Filled inside the block and read after it, so that the deferral scope has ended before the
    // details are made.
    std::string details;
    {
        const EventDeferral::Scope busy(m_deferral);
        const int row = m_window.selectedRow();
        const std::string text = row >= 0 ? m_window.rowText(row) : std::string();
        ListMenuContents contents;
        contents.detailsEnabled = !text.empty();
        // The same contents.coverage fills the menu and decodes the chosen id below, so the ids
        // and the choices stay in step even if the history changes while the menu is open.
        m_core->readHistory([&contents, &text](const RelayHistory* history) {
            contents.coverage = coverageChoices(history, text);
        });
        contents.coverageEnabled = m_core->hasHistory();
        contents.filter = m_core->historyFilter();
        HMENU menu = createListMenu(contents);
        const int command = m_window.trackMenu(menu, at);
        DestroyMenu(menu);

        if (command == form1::kMenuDetails && !text.empty()) {
            details = text;
        } else if (const auto filter = filterOfCommand(command, contents.filter)) {
            m_core->setHistoryFilter(*filter);
            if (m_settings)
                m_settings->writeText(kSettingsApplication, kFilterSection, kFilterValue,
                    std::string(filterName(*filter)));
        } else if (command >= form1::kMenuCoverageFirst
            && static_cast<std::size_t>(command - form1::kMenuCoverageFirst)
                < contents.coverage.size()) {
            // Command 402 gives 402 - 400 = 2, the third choice; the bound above ignores an id
            // past the end.
            m_core->showRelayCoverage(
                contents.coverage[static_cast<std::size_t>(command - form1::kMenuCoverageFirst)]);
        }
    }
    // The details are a snapshot that calls nothing of the host: its events go on reaching
    // the core while a user reads them (Timer1's ticks wait, as for a box).
    if (!details.empty())
        showDetails(details);
}

void Form1View::showDetails(const std::string& row)
{
    // The position search serves one lookup at a time: a plot reading it in the background goes
    // first, and the positions found become history's last known ones. The details are made
    // when the search is free (now, or when the background is done) and shown from the window's
    // own message loop, never from inside the core.
    m_core->withPositions([this, row](PositionSearch& positions) {
        // The outer lambda holds its own copy of row because it may run after showDetails has
        // returned. The inner one takes references, which relies on readHistory calling back
        // before it returns.
        m_core->readHistory([this, &positions, &row](const RelayHistory* history) {
            m_readyDetails = stationDetailsView(history, &positions, row);
        });
        m_window.postDetailsReady();
    });
}

void Form1View::detailsReady()
{
    // If two lookups finish before the first message is handled, that message shows the later
    // details and the second finds nothing here.
    if (!m_readyDetails)
        return;
    // Taken out before the dialog opens: its message loop can deliver another detailsReady, which
    // must find either nothing or newer details.
    StationDetailsView details = std::move(*m_readyDetails);
    m_readyDetails.reset();
    m_window.runModal([&] {
        DetailsDialog::run(m_window.instance(), m_window.handle(), m_window.font(), m_window.dpi(),
            std::move(details));
    });
}

void Form1View::historyFlushDue()
{
    flushHistory(HistoryFlush::InTheBackground);
}

void Form1View::closeRequested()
{
    const EventDeferral::Scope busy(m_deferral);
    // The core unloads first, so that the flush covers what unloading adds to the history. The
    // flush uses m_history alone and works even when the window is already gone.
    m_core->unloadAndClose(AddonCore::UnloadReason::PersonClosed);
    flushHistory(HistoryFlush::AndWait);
}

void Form1View::sessionEnding()
{
    const EventDeferral::Scope busy(m_deferral);
    m_core->unloadAndClose(AddonCore::UnloadReason::SessionEnd);
    // The process may end as soon as this returns.
    flushHistory(HistoryFlush::AndWait);
}

} // namespace relaywatch
