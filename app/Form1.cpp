#include "app/Form1.h"

#include "app/HostSettings.h"
#include "app/ListContextMenu.h"
#include "app/StationDetailsDialog.h"
#include "app/StationListModel.h"
#include "app/StationRowDelegate.h"
#include "app/WindowIcon.h"
#include "history/BackgroundHistoryStore.h"
#include "history/HistoryStorage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

namespace relaywatch {

namespace {

QString shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QMessageBox::Icon boxIcon(AddonMessageBox::Icon icon)
{
    switch (icon) {
    case AddonMessageBox::Icon::Stop:
        return QMessageBox::Critical;
    case AddonMessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case AddonMessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton boxButton(AddonMessageBox::Answer answer)
{
    switch (answer) {
    case AddonMessageBox::Answer::Yes:
        return QMessageBox::Yes;
    case AddonMessageBox::Answer::No:
        return QMessageBox::No;
    case AddonMessageBox::Answer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

} // namespace

Form1Start Form1::create(Form1Setup setup)
{
    if (!setup.positions)
        return { nullptr, QStringLiteral("cannot start: no position lookup") };
    std::unique_ptr<Form1> form(new Form1(std::move(setup)));
    // Before the host and its feeds start, so that opening rwatch.db never holds up their
    // first beacon.
    form->startHistory();
    std::string error;
    if (!form->m_core->startUp(error))
        return { nullptr, shown(error) };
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
    return shown(AddonCore::aboutText());
}

Form1::Form1(Form1Setup setup)
    : m_setup(std::move(setup))
    , m_clock(m_setup.clock, m_setup.locale)
{
    m_ui.setupUi(this);
    setWindowTitle(QString::fromLatin1(AddonCore::kTitle));
    setWindowIcon(relaywatchIcon());

    m_rows = new StationListModel(this);
    m_ui.List1->setModel(m_rows);
    m_ui.List1->setItemDelegate(new StationRowDelegate(m_ui.List1));
    m_ui.client->installEventFilter(this);

    // The same resolving as the data folder's: empty means the executable's folder.
    m_applicationFolder = resolveDataFolder(m_setup.applicationFolder);
    m_dataFolder
        = m_setup.folder.isEmpty() ? m_applicationFolder : resolveDataFolder(m_setup.folder);
    m_listStore = std::make_unique<QtStationListStore>(m_dataFolder);
    m_log = std::make_unique<HeaderLog>(m_dataFolder);

    AddonSetup core;
    core.createHost = m_setup.createHost;
    core.registerAddon = m_setup.registerAddon
        ? m_setup.registerAddon
        : [](const std::string& folder, std::string* error) {
              return relaywatch::registerAddon(QtHostSettingsStore(), folder, error);
          };
    core.applicationFolder
        = QDir::toNativeSeparators(m_applicationFolder).toLocal8Bit().toStdString();
    core.positions = m_setup.positions;
    core.backgroundLookupBytes = m_setup.backgroundLookupBytes;
    core.background = &m_background;
    core.listStore = m_listStore.get();
    core.headerLog = m_log.get();
    core.clock = &m_clock;
    core.errors = &m_errors;
    core.history = &m_history;
    AddonView& view = *this;
    m_core = std::make_unique<AddonCore>(std::move(core), view);

    connect(m_ui.List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected) {
            if (!selected.isEmpty())
                m_core->rowSelected();
            else
                m_core->selectionCleared();
        });
    connect(m_ui.List1, &QListView::doubleClicked, this, [this] { m_core->displayOnHost(); });
    // Right click and the keyboard's menu key: the station's details, relay coverage, filter.
    m_listMenu = new ListContextMenu(*m_core, this);
    connect(m_listMenu, &ListContextMenu::detailsRequested, this, &Form1::showDetails);
    m_ui.List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.List1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        const int row = selectedRow();
        QListView* list = m_ui.List1;
        // From the keyboard the menu opens at the selected row.
        if (row != -1 && !list->viewport()->rect().contains(at))
            at = list->visualRect(list->currentIndex()).center();
        m_listMenu->popup(
            row == -1 ? std::string() : rowText(row), list->viewport()->mapToGlobal(at));
    });
    connect(m_ui.Command1, &QPushButton::clicked, this, [this] { m_core->displayOnHost(); });
    connect(m_ui.Command2, &QPushButton::clicked, this, [this] { m_core->deleteStation(); });
    connect(m_ui.Command3, &QPushButton::clicked, this, [this] { m_core->deleteAllStations(); });
    connect(m_ui.Timer1, &QTimer::timeout, this, [this] { m_core->Timer1Tick(); });
    connect(m_ui.menuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(m_ui.menuAbout, &QAction::triggered, this, [this] { m_core->showAbout(); });

    // A desktop session that ends closes the window like the host does: saved, no questions.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
        [this] { m_core->unloadAndClose(AddonCore::UnloadReason::SessionEnd); });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
        [this] { m_core->unload(AddonCore::UnloadReason::SessionEnd); });
}

Form1::~Form1()
{
    // The core goes first: it waits for its lookups and disconnects the host's events while the
    // controls it talks to are still here.
    m_core.reset();
    // Everything heard is on disk before the program goes on.
    m_history.flushAndWait();
}

void Form1::showDetails(const std::string& row)
{
    // The position search serves one lookup at a time: a plot reading it in the background goes
    // first.
    m_core->withPositions([this, row](PositionSearch& positions) {
        StationDetailsDialog* dialog = nullptr;
        m_core->readHistory([&](const RelayHistory* history) {
            dialog = new StationDetailsDialog(history, &positions, row, this);
        });
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

void Form1::startHistory()
{
    // rwatch.db beside rwatch.lst; whatever is wrong with it is said once, and the list is
    // never affected.
    if (!m_setup.keepHistory)
        return;
    OpenedHistoryStore opened = openHistoryStore(
        std::filesystem::path(m_dataFolder.toLocal8Bit().toStdString()) / kHistoryFileName);
    if (!opened.notice.empty())
        m_errors.report(opened.notice);
    // Written on a thread of its own, so that the window never waits for the disk.
    std::unique_ptr<HistoryStore> store;
    if (opened.store)
        store = std::make_unique<BackgroundHistoryStore>(std::move(opened.store));
    m_history.attachStore(
        std::move(store), [this](const std::string& notice) { m_errors.report(notice); });
    // At most half a second of history is lost when the program is killed.
    connect(&m_historyFlush, &QTimer::timeout, this, [this] { m_history.flush(); });
    m_historyFlush.start(500);
}

QString Form1::savePath() const
{
    return shown(m_core->savePath());
}

int Form1::selectedRow() const
{
    const QModelIndexList selected = m_ui.List1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void Form1::selectRow(int index)
{
    m_ui.List1->selectionModel()->setCurrentIndex(
        m_rows->index(index), QItemSelectionModel::ClearAndSelect);
}

void Form1::setRows(std::vector<std::string> rows)
{
    if (rows.empty())
        m_rows->clear();
    else
        m_rows->setRows(std::move(rows));
}

void Form1::setRowHidden(int index, bool hidden)
{
    m_ui.List1->setRowHidden(index, hidden);
}

int Form1::rowCount() const
{
    return m_rows->rowCount();
}

std::string Form1::rowText(int index) const
{
    return m_rows->rowBytes(index);
}

void Form1::setListVisible(bool visible)
{
    if (!visible) {
        m_listHadFocus = m_ui.List1->hasFocus();
        m_ui.List1->hide();
        return;
    }
    m_ui.List1->show();
    if (m_listHadFocus)
        m_ui.List1->setFocus();
    m_listHadFocus = false;
}

void Form1::setButtonsEnabled(bool enabled)
{
    m_ui.Command1->setEnabled(enabled);
    m_ui.Command2->setEnabled(enabled);
    m_ui.Command3->setEnabled(enabled);
}

void Form1::setStatus(const std::string& text)
{
    m_ui.status->setText(shown(text));
}

void Form1::setLegend(const std::string& home, const std::string& digied, const std::string& igated)
{
    m_ui.Home->setText(shown(home));
    m_ui.digied->setText(shown(digied));
    m_ui.IGated->setText(shown(igated));
}

void Form1::setApplicationDir(const std::string& folder)
{
    m_ui.applicationDir->setText(shown(folder));
}

bool Form1::logHeadersChecked() const
{
    return m_ui.Check1->isChecked();
}

void Form1::setTimerRunning(bool running)
{
    if (running)
        m_ui.Timer1->start();
    else
        m_ui.Timer1->stop();
}

AddonMessageBox::Answer Form1::ask(const AddonMessageBox& box)
{
    const bool yesNo = box.buttons == AddonMessageBox::Buttons::YesNo;
    const MessageBoxRequest request { shown(box.title), shown(box.text), boxIcon(box.icon),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok),
        boxButton(box.defaultAnswer) };
    const QMessageBox::StandardButton answer
        = m_setup.messageBox ? m_setup.messageBox(request) : execMessageBox(this, request);
    if (!yesNo)
        return AddonMessageBox::Answer::Ok;
    return answer == QMessageBox::Yes ? AddonMessageBox::Answer::Yes : AddonMessageBox::Answer::No;
}

void Form1::closeWindow()
{
    close();
}

void Form1::quit(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Nothing cancels the unload.
    m_core->unload(AddonCore::UnloadReason::PersonClosed);
    // History goes to its writer (the unload handed it over already, unless the host had
    // failed); the wait for the writes is left to the destructor, so that the host's own last
    // writes and the shut-down go on meanwhile.
    m_history.flush();
    event->accept();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.client && event->type() == QEvent::Resize)
        m_ui.dockStatusStrip();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace relaywatch
