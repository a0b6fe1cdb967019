#include "app/Form1.h"

#include "app/HostSettings.h"
#include "app/StandardError.h"
#include "app/StationListKeeper.h"
#include "app/StationListModel.h"
#include "app/StationRowDelegate.h"
#include "app/WindowIcon.h"
#include "host/HostErrors.h"
#include "mapplot/RelayMapPlot.h"
#include "stations/BeaconIntake.h"
#include "stations/ListFileFormat.h"
#include "stations/RowText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace relaywatch {

namespace {

const QString kTitle = QStringLiteral("Relaywatch?");

QString shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

Form1Start Form1::create(Form1Setup setup)
{
    if (!setup.positions)
        return { nullptr, QStringLiteral("cannot start: no position lookup") };
    std::unique_ptr<Form1> form(new Form1(std::move(setup)));
    try {
        form->startUp();
    } catch (const HostCallFailed& failure) {
        return { nullptr,
            QStringLiteral("cannot start: %1").arg(QString::fromLocal8Bit(failure.what())) };
    }
    return { std::move(form), {} };
}

QString Form1::executableFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString Form1::resolveDataFolder(const QString& folderOverride)
{
    return folderOverride.isEmpty() ? executableFolder()
                                    : QDir::cleanPath(QDir(folderOverride).absolutePath());
}

QString Form1::aboutText()
{
    return QStringLiteral("Relaywatch? V" RELAYWATCH_VERSION " By Orrinfold");
}

Form1::Form1(Form1Setup setup)
    : m_setup(std::move(setup))
{
    m_ui.setupUi(this);
    setWindowTitle(kTitle);
    setWindowIcon(relaywatchIcon());

    m_rows = new StationListModel(this);
    m_ui.List1->setModel(m_rows);
    m_ui.List1->setItemDelegate(new StationRowDelegate(m_ui.List1));
    m_ui.client->installEventFilter(this);

    connect(m_ui.List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected) {
            if (!selected.isEmpty())
                enableButtons();
            // A row deselected (Ctrl+click) leaves nothing for the buttons to act on.
            else if (!m_ui.List1->selectionModel()->hasSelection())
                disableButtons();
        });
    connect(m_ui.List1, &QListView::doubleClicked, this,
        [this] { guarded([this] { requestPlot(PlotRequest::ShowMapAndPlot); }); });
    connect(m_ui.Command1, &QPushButton::clicked, this,
        [this] { guarded([this] { requestPlot(PlotRequest::ShowMapAndPlot); }); });
    connect(&m_lookups, &QFutureWatcherBase::finished, this, &Form1::plotLookedUp);
    connect(m_ui.Command2, &QPushButton::clicked, this, &Form1::deleteStation);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form1::deleteAllStations);
    connect(m_ui.Timer1, &QTimer::timeout, this, &Form1::Timer1Tick);
    connect(m_ui.menuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.menuAbout, &QAction::triggered, this, &Form1::showAbout);

    // A desktop session that ends closes the window like the host does: saved, no questions.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this] { unloadAndClose(UnloadReason::SessionEnd); });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
        [this] { guarded([this] { unload(UnloadReason::SessionEnd); }); });
}

Form1::~Form1()
{
    // The lookups use the position search, which outlives the window, and nothing of it.
    m_lookups.waitForFinished();
    // Nothing the host raises from now on may reach a window being destroyed.
    try {
        if (mUivMap)
            mUivMap->connectEvents(nullptr);
        if (mUIV)
            mUIV->connectEvents(nullptr);
    } catch (const HostCallFailed&) {
    }
}

void Form1::startUp()
{
    m_ui.Timer1->start();

    mUIV = m_setup.createHost ? m_setup.createHost() : nullptr;
    if (!mUIV)
        throw HostCallFailed("the host application could not be created");
    mUIV->connectEvents(this);

    mUivMap = &mUIV->Map();
    mUivMap->connectEvents(this);

    // The same resolving as the data folder's: empty means the executable's folder.
    m_applicationFolder = resolveDataFolder(m_setup.applicationFolder);
    m_ui.applicationDir->setText(QDir::toNativeSeparators(m_applicationFolder));
    m_dataFolder
        = m_setup.folder.isEmpty() ? m_applicationFolder : resolveDataFolder(m_setup.folder);
    m_log = std::make_unique<HeaderLog>(m_dataFolder, m_setup.clock, m_setup.locale);

    m_list = std::make_unique<StationListKeeper>(listFilePath(), m_setup.clock);
    loadList();

    std::string error;
    const std::string folder = m_ui.applicationDir->text().toLocal8Bit().toStdString();
    const RegistrationOutcome outcome = m_setup.registerAddon
        ? m_setup.registerAddon(folder, &error)
        : relaywatch::registerAddon(QtHostSettingsStore(), folder, &error);
    if (outcome == RegistrationOutcome::Failed)
        reportError(QStringLiteral("cannot write the registration file: %1").arg(shown(error)));

    mUIV->BeaconNotify(true);
}

template <typename Handler> void Form1::guarded(Handler&& handler)
{
    if (m_hostFailed)
        return;
    try {
        handler();
    } catch (const HostCallFailed& failure) {
        endOnHostFailure(failure);
    }
}

void Form1::endOnHostFailure(const HostCallFailed& failure)
{
    m_hostFailed = true;
    m_ui.Timer1->stop();
    // The host is gone, but what was recorded is not: save it without calling the host,
    // unless the file already holds it.
    m_unloaded = true;
    refreshList();
    const QByteArray content = rowsContent(false);
    if (m_list->saveDue(content))
        writeListFile(content, true);
    const QString reason = QString::fromLocal8Bit(failure.what());
    const QString text
        = QStringLiteral("A call to the host failed: %1\nRelaywatch ends.").arg(reason);
    reportError(QStringLiteral("A call to the host failed: %1; Relaywatch ends.").arg(reason));
    ask({ kTitle, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok });
    QCoreApplication::exit(1);
}

QMessageBox::StandardButton Form1::ask(const MessageBoxRequest& request)
{
    return m_setup.messageBox ? m_setup.messageBox(request) : execMessageBox(this, request);
}

QString Form1::listFilePath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("rwatch.lst"));
}

int Form1::exitStatus() const
{
    return m_list ? m_list->exitStatus() : 1;
}

QString Form1::savePath() const
{
    return m_list ? m_list->savePath() : QString();
}

int Form1::selectedRow() const
{
    const QModelIndexList selected = m_ui.List1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void Form1::selectRow(int row)
{
    m_ui.List1->selectionModel()->setCurrentIndex(
        m_rows->index(row), QItemSelectionModel::ClearAndSelect);
}

void Form1::enableButtons()
{
    m_ui.Command1->setEnabled(true);
    m_ui.Command2->setEnabled(true);
    m_ui.Command3->setEnabled(true);
}

void Form1::disableButtons()
{
    m_ui.Command1->setEnabled(false);
    m_ui.Command2->setEnabled(false);
    m_ui.Command3->setEnabled(false);
}

void Form1::refreshList()
{
    const int remembered = selectedRow();
    const bool hadFocus = m_ui.List1->hasFocus();
    m_ui.List1->hide();
    m_rows->clear();
    disableButtons();

    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(m_stations.usedCount()));
    for (std::int16_t index = 0; index < StationTable::kSlotCount; ++index) {
        const StationEntry& entry = m_stations.slot(index);
        if (entry.inUse == kSlotUsed)
            rows.push_back(rowText(entry));
    }
    m_rows->setRows(std::move(rows));

    // The selection follows the position; past the end it falls back to the last row.
    if (remembered != -1 && m_rows->rowCount() > 0)
        selectRow(std::min(remembered, m_rows->rowCount() - 1));
    m_ui.List1->show();
    if (hadFocus)
        m_ui.List1->setFocus();
}

void Form1::loadList()
{
    if (!QFileInfo::exists(listFilePath()))
        return;
    m_rows->clear();
    m_ui.List1->hide();

    StationListRead read = m_list->load(StationTable::kSlotCount);
    // A file gone since it was looked for starts empty, as a missing one does.
    if (read.outcome != StationListRead::Outcome::Loaded) {
        m_ui.List1->show();
        return;
    }
    std::int16_t n = 0;
    for (ListFileLine& line : read.stations) {
        m_stations.fillSlot(n, std::move(line.callsign), std::move(line.relays));
        ++n;
    }
    m_ui.List1->show();
    setStatus("Loaded " + std::to_string(n) + " Entries");
    refreshList();
    // No periodic save until the table changes.
    m_list->setSaved(rowsContent(false));
}

QByteArray Form1::rowsContent(bool walkSelection)
{
    QByteArray content;
    if (walkSelection)
        m_ui.List1->hide();
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        int written = row;
        if (walkSelection) {
            selectRow(row);
            written = selectedRow();
        }
        const std::string line = listFileLine(m_rows->rowBytes(written));
        content.append(line.data(), static_cast<qsizetype>(line.size()));
    }
    if (walkSelection)
        m_ui.List1->show();
    return content;
}

bool Form1::saveList()
{
    mUIV->BeaconNotify(false);
    // The shut-down save selects each row in turn and writes the selected row, as the window
    // always has: afterwards the last row is selected and the buttons are enabled. The periodic
    // save reads the rows instead, since it must not move the selection under the user.
    const bool saved = writeListFile(rowsContent(true), true);
    mUIV->BeaconNotify(true);
    return saved;
}

bool Form1::saveListIfChanged()
{
    const QByteArray content = rowsContent(false);
    if (!m_list->saveDue(content))
        return true;
    mUIV->BeaconNotify(false);
    const bool saved = writeListFile(content, false);
    mUIV->BeaconNotify(true);
    return saved;
}

void Form1::Timer1Tick()
{
    refreshList();
    guarded([this] { saveListIfChanged(); });
}

bool Form1::writeListFile(const QByteArray& content, bool reportRepeats)
{
    return m_list->save(content, reportRepeats);
}

void Form1::requestPlot(PlotRequest request)
{
    if (m_lookingUp) {
        m_waitingPlots.push_back(request);
        return;
    }
    if (request == PlotRequest::ShowMapAndPlot)
        mUIV->ShowMap();
    plotSelectedStation();
}

void Form1::plotSelectedStation()
{
    if (m_lookingUp) {
        m_waitingPlots.push_back(PlotRequest::Plot);
        return;
    }
    const int row = selectedRow();
    if (row == -1)
        return;
    std::string rowText = m_rows->rowBytes(row);
    PositionSearch& positions = *m_setup.positions;
    if (positions.bytesToRead() <= m_setup.backgroundLookupBytes) {
        drawPlot(rowText, positions);
        return;
    }
    // The plot's lookups run right here as a rule. When the position files have changed and
    // are large, reading them would freeze the window, so the same lookups, in the same
    // order, run on a worker thread and the plot follows when their answers are in: the host
    // then gets the same calls from this thread, only later. Nothing else uses the position
    // search meanwhile; plots asked for wait their turn.
    m_lookingUp = true;
    m_lookupRow = std::move(rowText);
    m_lookups.setFuture(
        QtConcurrent::run([names = plotLookupNames(m_lookupRow), search = &positions] {
            return std::make_shared<LookedUpPositions>(LookedUpPositions::lookUp(names, *search));
        }));
}

void Form1::plotLookedUp()
{
    m_lookingUp = false;
    // Once the window has been unloaded the host may be going: no more drawing on its map.
    if (m_unloaded) {
        m_waitingPlots.clear();
        return;
    }
    const std::shared_ptr<LookedUpPositions> answers = m_lookups.result();
    guarded([this, &answers] { drawPlot(m_lookupRow, *answers); });
    // The requests made meanwhile, in order, until one of them has to wait again.
    while (!m_waitingPlots.empty() && !m_lookingUp && !m_hostFailed) {
        const PlotRequest next = m_waitingPlots.front();
        m_waitingPlots.pop_front();
        guarded([this, next] { requestPlot(next); });
    }
    if (m_hostFailed)
        m_waitingPlots.clear();
}

void Form1::drawPlot(const std::string& rowText, PositionSearch& positions)
{
    const PlotCaptions captions = relaywatch::plotSelectedStation(rowText, *mUivMap, positions);
    m_ui.status->setText(shown(captions.status));
    m_ui.Home->setText(shown(captions.home));
    m_ui.digied->setText(shown(captions.digied));
    m_ui.IGated->setText(shown(captions.igated));
}

void Form1::deleteStation()
{
    const int row = selectedRow();
    if (row == -1)
        return;
    const RowParts parts = splitRow(m_rows->rowBytes(row));
    if (m_stations.deleteStation(parts.callsign))
        refreshList();
}

void Form1::deleteAllStations()
{
    if (selectedRow() == -1)
        return;
    const auto answer = ask({ QStringLiteral("Delete All"), QStringLiteral("Delete All?"),
        QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No, QMessageBox::No });
    if (answer != QMessageBox::Yes)
        return;
    m_stations.deleteAll();
    refreshList();
}

void Form1::showAbout()
{
    ask({ kTitle, aboutText(), QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok });
}

void Form1::unload(UnloadReason reason)
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_ui.Timer1->stop();
    // Stations heard since the last tick are in the table only: show them so they are saved.
    refreshList();
    const bool saved = saveList();
    const QString aside = saved ? m_list->asideNotice() : QString();
    if (!aside.isEmpty())
        reportError(aside);
    if (reason != UnloadReason::PersonClosed)
        return;
    if (!saved)
        ask({ kTitle, m_list->error() + QStringLiteral("\nThe previous file is kept."),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok });
    else if (!aside.isEmpty())
        ask({ kTitle, aside + QLatin1Char('.'), QMessageBox::Warning, QMessageBox::Ok,
            QMessageBox::Ok });
}

void Form1::unloadAndClose(UnloadReason reason)
{
    guarded([this, reason] { unload(reason); });
    if (!m_hostFailed)
        close();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Nothing cancels the unload.
    guarded([this] { unload(UnloadReason::PersonClosed); });
    event->accept();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.client && event->type() == QEvent::Resize)
        m_ui.dockStatusStrip();
    return QMainWindow::eventFilter(watched, event);
}

void Form1::UIView32IsClosing()
{
    unloadAndClose(UnloadReason::HostClosing);
}

void Form1::NotifyBeaconData(HostStation& cStn)
{
    guarded([this, &cStn] {
        const std::int32_t admit = cStn.Admit();
        const std::string& header = cStn.Header();
        const std::string& callsign = cStn.Callsign();
        const bool full = m_stations.findFreeSlot() < 0;
        takeBeacon(m_stations, admit, callsign, header, *this, m_cleanedHeader);
        if (full && !m_tableFullReported && isAdmittedBeacon(admit, header)
            && m_stations.findStation(callsign) < 0)
            reportTableFull();
    });
}

void Form1::reportTableFull()
{
    // The table drops new stations without a word on the status line; say it once.
    m_tableFullReported = true;
    reportError(QStringLiteral("station table full: %1 stations; new stations are not recorded")
                    .arg(StationTable::kSlotCount));
}

void Form1::MapHasChanged()
{
    MapRedrawn();
}

void Form1::MapRedrawn()
{
    guarded([this] { requestPlot(PlotRequest::Plot); });
}

void Form1::logHeader(
    const std::string& kind, const std::string& callsign, const std::string& header)
{
    if (m_ui.Check1->isChecked() && m_log)
        m_log->append(kind, callsign, header);
}

void Form1::setStatus(const std::string& text)
{
    m_ui.status->setText(shown(text));
}

void Form1::relayListFull(const std::string& callsign, std::size_t relays)
{
    reportError(QStringLiteral("the relay list of %1 is full (%2 relays): new relays of this "
                               "station are not recorded, its beacons still are")
                    .arg(shown(callsign))
                    .arg(relays));
}

} // namespace relaywatch
