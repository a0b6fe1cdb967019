#include "Form1.h"

#include "BeaconIntake.h"
#include "HostErrors.h"
#include "HostSettings.h"
#include "ListFileFormat.h"
#include "RelayMapPlot.h"
#include "RowText.h"
#include "StationListModel.h"
#include "StationRowDelegate.h"
#include "WindowIcon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace relaywatch {

namespace {

const QString kTitle = QStringLiteral("Relaywatch?");

QString shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void reportError(const QString& text)
{
    std::fprintf(stderr, "rwatch: %s\n", qPrintable(text));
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

QString Form1::resolveApplicationFolder(const QString& folderOverride)
{
    const QString folder = folderOverride.isEmpty() ? QCoreApplication::applicationDirPath()
                                                    : QDir(folderOverride).absolutePath();
    return QDir::cleanPath(folder);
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
        });
    connect(m_ui.List1, &QListView::doubleClicked, this,
        [this] { guarded([this] { showMapAndPlot(); }); });
    connect(m_ui.Command1, &QPushButton::clicked, this,
        [this] { guarded([this] { showMapAndPlot(); }); });
    connect(m_ui.Command2, &QPushButton::clicked, this, &Form1::deleteStation);
    connect(m_ui.Command3, &QPushButton::clicked, this, &Form1::deleteAllStations);
    connect(m_ui.Timer1, &QTimer::timeout, this, &Form1::refreshList);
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

    m_folder = resolveApplicationFolder(m_setup.folder);
    m_ui.applicationDir->setText(QDir::toNativeSeparators(m_folder));
    m_log = std::make_unique<HeaderLog>(m_folder, m_setup.clock);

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
    // The host is gone, but what was recorded is not: save it without calling the host.
    m_unloaded = true;
    if (!m_listWritten) {
        refreshList();
        writeListFile();
    }
    const QString text = QStringLiteral("A call to the host failed: %1\nRelaywatch ends.")
                             .arg(QString::fromLocal8Bit(failure.what()));
    reportError(text);
    ask({ kTitle, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok });
    QCoreApplication::exit(1);
}

QMessageBox::StandardButton Form1::ask(const MessageBoxRequest& request)
{
    return m_setup.messageBox ? m_setup.messageBox(request) : execMessageBox(this, request);
}

QString Form1::listFilePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("rwatch.lst"));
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

void Form1::refreshList()
{
    const int remembered = selectedRow();
    const bool hadFocus = m_ui.List1->hasFocus();
    m_ui.List1->hide();
    m_rows->clear();
    m_ui.Command1->setEnabled(false);
    m_ui.Command2->setEnabled(false);
    m_ui.Command3->setEnabled(false);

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
    const QString path = listFilePath();
    if (!QFileInfo::exists(path))
        return;
    m_rows->clear();
    m_ui.List1->hide();

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reportError(
            QStringLiteral("cannot read the station list %1: %2; starting with an empty list")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
        m_ui.List1->show();
        return;
    }
    file.close();

    const auto lines
        = parseListFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            StationTable::kSlotCount);
    std::int16_t n = 0;
    for (const ListFileLine& line : lines) {
        m_stations.fillSlot(n, line.callsign, line.relays);
        ++n;
    }
    m_ui.List1->show();
    setStatus("Loaded " + std::to_string(n) + " Entries");
    refreshList();
}

bool Form1::saveList()
{
    mUIV->BeaconNotify(false);
    const bool saved = writeListFile();
    mUIV->BeaconNotify(true);
    return saved;
}

bool Form1::writeListFile()
{
    const QString path = listFilePath();
    // The old file is replaced only once the new one is complete.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    m_ui.List1->hide();
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        selectRow(row);
        const std::string line = listFileLine(m_rows->rowBytes(selectedRow()));
        const auto size = static_cast<qint64>(line.size());
        written = written && file.write(line.data(), size) == size;
    }
    m_ui.List1->show();
    // A write error found only when the buffer is flushed must not reach commit, which would
    // put the damaged file in place of the old one.
    written = written && file.flush();
    QString reason = file.errorString();
    if (!written)
        file.cancelWriting();
    const bool saved = written && file.commit();
    if (!saved) {
        if (written)
            reason = file.errorString();
        m_saveError = QStringLiteral("cannot save the station list %1: %2")
                          .arg(QDir::toNativeSeparators(path), reason);
        reportError(m_saveError);
    }
    m_listWritten = saved;
    return saved;
}

void Form1::plotSelectedStation()
{
    const int row = selectedRow();
    if (row == -1)
        return;
    const PlotCaptions captions
        = relaywatch::plotSelectedStation(m_rows->rowBytes(row), *mUivMap, *m_setup.positions);
    m_ui.status->setText(shown(captions.status));
    m_ui.Home->setText(shown(captions.home));
    m_ui.digied->setText(shown(captions.digied));
    m_ui.IGated->setText(shown(captions.igated));
}

void Form1::showMapAndPlot()
{
    mUIV->ShowMap();
    plotSelectedStation();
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
    if (!saveList() && reason == UnloadReason::PersonClosed)
        ask({ kTitle, m_saveError + QStringLiteral("\nThe previous file is kept."),
            QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok });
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
        takeBeacon(m_stations, admit, callsign, header, *this, m_cleanedHeader);
    });
}

void Form1::MapHasChanged()
{
    MapRedrawn();
}

void Form1::MapRedrawn()
{
    guarded([this] { plotSelectedStation(); });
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

} // namespace relaywatch
