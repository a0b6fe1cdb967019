/*
 * Edits a copy of the saved feeds and writes it back only when OK finds every one good; Cancel
 * leaves the settings untouched. Row i of the list and m_entries[i] stand for the same feed, so
 * the two grow and shrink together. Selecting a row runs showSelected, which copies the entry into
 * the fields; an edit runs takeFields, which copies the fields back and has updateRow rewrite the
 * line. Filling widgets from code fires the same signals as typing, so m_loading is set meanwhile
 * and the handlers that write to m_entries return at once.
 */
#include "standin/FeedsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace relaywatch {

namespace {

// The editor's pages, in the order of FeedEntry::Kind; the last is shown with no selection.
constexpr int kEmptyPage = 3;

// Holds only while the constructor adds the pages in enum order: APRS-IS 0, KISS TCP 1, serial 2,
// then the empty page 3. A new kind needs its page at the matching place and a higher kEmptyPage.
int pageOf(FeedEntry::Kind kind)
{
    return static_cast<int>(kind);
}

QLineEdit* lineEdit(const char* name, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// Builds the widgets, connects them, and only then loads the feeds. The field widgets start as
// children of the dialog and move to their page when its layout takes them. Changes made while no
// row is selected reach takeFields but alter nothing.
FeedsDialog::FeedsDialog(std::function<std::unique_ptr<QSettings>()> settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(std::move(settings))
    , m_note(new QLabel(this))
    , m_list(new QListWidget(this))
    , m_remove(new QPushButton(QStringLiteral("&Remove"), this))
    , m_editor(new QStackedWidget(this))
    , m_server(lineEdit("server", QStringLiteral("rotate.aprs2.net:14580"), this))
    , m_call(lineEdit("call", QStringLiteral("N0CALL"), this))
    , m_filter(lineEdit("filter", QStringLiteral("r/51.5/-0.1/100"), this))
    , m_receiveOnly(new QRadioButton(QStringLiteral("Receive-&only (passcode -1)"), this))
    , m_fromFile(new QRadioButton(QStringLiteral("Passcode from a &file:"), this))
    , m_passcodeFile(lineEdit("passcodeFile", QStringLiteral("~/.rwatch-passcode"), this))
    , m_kissAddress(lineEdit("kissAddress", QStringLiteral("127.0.0.1:8001"), this))
    , m_device(new QComboBox(this))
    , m_baud(new QComboBox(this))
    , m_problem(new QLabel(this))
{
    setObjectName(QStringLiteral("feedsDialog"));
    setWindowTitle(QStringLiteral("Feeds"));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->hide();
    m_list->setObjectName(QStringLiteral("feedList"));
    m_list->setMinimumWidth(320);
    // A feed's line is shown whole, on two lines where it must.
    m_list->setWordWrap(true);
    m_list->setResizeMode(QListView::Adjust);
    m_remove->setObjectName(QStringLiteral("removeFeed"));
    m_editor->setObjectName(QStringLiteral("editor"));
    m_receiveOnly->setObjectName(QStringLiteral("receiveOnly"));
    m_fromFile->setObjectName(QStringLiteral("passcodeFromFile"));
    m_device->setObjectName(QStringLiteral("device"));
    m_device->setEditable(true);
    m_baud->setObjectName(QStringLiteral("baud"));
    for (const int baud : { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 })
        m_baud->addItem(QString::number(baud), baud);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    // Plain text, so that characters such as "<" in a message are shown and not read as markup.
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* aprsIs = new QWidget(m_editor);
    auto* aprsIsForm = new QFormLayout(aprsIs);
    aprsIsForm->addRow(QStringLiteral("&Server (host:port):"), m_server);
    aprsIsForm->addRow(QStringLiteral("&Call:"), m_call);
    aprsIsForm->addRow(QStringLiteral("F&ilter:"), m_filter);
    auto* filterHint = new QLabel(
        QStringLiteral("Port 14580 sends nothing but messages to your call without a filter; "
                       "r/LAT/LON/KM hears everything within KM of a point."),
        aprsIs);
    filterHint->setWordWrap(true);
    aprsIsForm->addRow(QString(), filterHint);
    // Both radio buttons must end up on this page: Qt makes them exclude each other only while
    // they share a parent.
    aprsIsForm->addRow(QStringLiteral("Login:"), m_receiveOnly);
    auto* fileRow = new QHBoxLayout;
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), aprsIs);
    browse->setObjectName(QStringLiteral("browsePasscodeFile"));
    fileRow->addWidget(m_passcodeFile, 1);
    fileRow->addWidget(browse);
    aprsIsForm->addRow(QString(), m_fromFile);
    aprsIsForm->addRow(QString(), fileRow);
    auto* secret = new QLabel(
        QStringLiteral("The passcode is read from the file at each start and never stored; "
                       "the settings keep only the file's path."),
        aprsIs);
    secret->setWordWrap(true);
    aprsIsForm->addRow(QString(), secret);
    m_editor->addWidget(aprsIs);

    auto* kiss = new QWidget(m_editor);
    auto* kissForm = new QFormLayout(kiss);
    kissForm->addRow(QStringLiteral("&TNC (host:port):"), m_kissAddress);
    auto* kissHint = new QLabel(QStringLiteral("Direwolf serves KISS on TCP port 8001."), kiss);
    kissForm->addRow(QString(), kissHint);
    m_editor->addWidget(kiss);

    auto* serial = new QWidget(m_editor);
    auto* serialForm = new QFormLayout(serial);
    auto* deviceRow = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("R&efresh"), serial);
    refresh->setObjectName(QStringLiteral("refreshDevices"));
    deviceRow->addWidget(m_device, 1);
    deviceRow->addWidget(refresh);
    serialForm->addRow(QStringLiteral("&Device:"), deviceRow);
    serialForm->addRow(QStringLiteral("B&aud:"), m_baud);
    auto* serialHint = new QLabel(
        QStringLiteral("Put the TNC into KISS mode first, as its manual says."), serial);
    serialForm->addRow(QString(), serialHint);
    m_editor->addWidget(serial);

    auto* empty = new QLabel(
        QStringLiteral("Add a feed: an APRS-IS server, a KISS TNC over TCP (such as direwolf) or "
                       "a serial TNC in KISS mode."),
        m_editor);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    m_editor->addWidget(empty);

    auto* addAprsIs = new QPushButton(QStringLiteral("Add &APRS-IS"), this);
    addAprsIs->setObjectName(QStringLiteral("addAprsIs"));
    auto* addKiss = new QPushButton(QStringLiteral("Add &KISS TCP"), this);
    addKiss->setObjectName(QStringLiteral("addKiss"));
    auto* addSerial = new QPushButton(QStringLiteral("Add &serial TNC"), this);
    addSerial->setObjectName(QStringLiteral("addSerial"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addAprsIs);
    buttons->addWidget(addKiss);
    buttons->addWidget(addSerial);
    buttons->addStretch(1);
    buttons->addWidget(m_remove);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttons"));

    auto* lists = new QVBoxLayout;
    lists->addWidget(m_list, 1);
    lists->addLayout(buttons);
    auto* middle = new QHBoxLayout;
    middle->addLayout(lists, 1);
    middle->addWidget(m_editor, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addLayout(middle, 1);
    layout->addWidget(m_problem);
    layout->addWidget(box);

    // addEntry selects the new row and so fills the editor page, which must be showing before a
    // field on it can take the focus.
    connect(addAprsIs, &QPushButton::clicked, this, [this] {
        FeedEntry entry;
        entry.kind = FeedEntry::Kind::AprsIs;
        entry.address = QStringLiteral("rotate.aprs2.net:14580");
        addEntry(entry);
        m_call->setFocus();
    });
    connect(addKiss, &QPushButton::clicked, this, [this] {
        FeedEntry entry;
        entry.kind = FeedEntry::Kind::KissTcp;
        entry.address = QStringLiteral("127.0.0.1:8001");
        addEntry(entry);
        m_kissAddress->setFocus();
    });
    connect(addSerial, &QPushButton::clicked, this, [this] {
        // Looks for ports first, so that the first item offered is one present now.
        refreshDevices();
        FeedEntry entry;
        entry.kind = FeedEntry::Kind::KissSerial;
        entry.address
            = m_device->count() > 0 ? m_device->itemText(0) : QStringLiteral("/dev/ttyUSB0");
        addEntry(entry);
        m_device->setFocus();
    });
    connect(m_remove, &QPushButton::clicked, this, &FeedsDialog::removeSelected);
    connect(refresh, &QPushButton::clicked, this, &FeedsDialog::refreshDevices);
    connect(browse, &QPushButton::clicked, this, &FeedsDialog::browsePasscodeFile);
    connect(m_list, &QListWidget::currentRowChanged, this, &FeedsDialog::showSelected);
    // Fires for any change to an item, its text included, so m_loading must screen out updateRow's
    // own changes. The line needs no rewrite here, since feedEntryText does not show whether a
    // feed is enabled.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (m_loading || row < 0 || row >= m_entries.size())
            return;
        m_entries[row].enabled = item->checkState() == Qt::Checked;
    });
    for (QLineEdit* edit : { m_server, m_call, m_filter, m_passcodeFile, m_kissAddress })
        connect(edit, &QLineEdit::textChanged, this, &FeedsDialog::takeFields);
    // One of the two radio buttons is enough: choosing either one toggles this one too.
    connect(m_receiveOnly, &QRadioButton::toggled, this, &FeedsDialog::takeFields);
    connect(m_device, &QComboBox::currentTextChanged, this, &FeedsDialog::takeFields);
    connect(m_baud, &QComboBox::currentTextChanged, this, &FeedsDialog::takeFields);
    connect(m_fromFile, &QRadioButton::toggled, m_passcodeFile, &QWidget::setEnabled);
    connect(box, &QDialogButtonBox::accepted, this, &FeedsDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &FeedsDialog::reject);

    // Lets showSelected put in, and the user type, a speed that is not in the list.
    m_baud->setEditable(true);
    m_receiveOnly->setChecked(true);
    // Set by hand because m_fromFile starts unchecked and so sends no toggled signal to do it.
    m_passcodeFile->setEnabled(false);
    refreshDevices();
    const std::unique_ptr<QSettings> stored = m_settings();
    m_loading = true;
    for (const FeedEntry& entry : loadFeedEntries(*stored)) {
        m_entries.append(entry);
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        updateRow(static_cast<int>(m_entries.size() - 1));
    }
    m_loading = false;
    m_list->setCurrentRow(m_entries.isEmpty() ? -1 : 0);
    // Needed for an empty list: its current row is -1 already, so setCurrentRow sends no signal,
    // and the editor would stay on its first page.
    showSelected();
}

// The label holds the only copy of the text. Removing a feed or a successful OK clears it; editing
// a field does not.
QString FeedsDialog::problem() const
{
    return m_problem->text();
}

void FeedsDialog::setNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

// The entry goes in before its row, so that the row has an entry behind it. A new item has no tick
// yet, and setFlags reports a change: without m_loading the itemChanged handler would take that as
// the user disabling the feed.
void FeedsDialog::addEntry(const FeedEntry& entry)
{
    m_entries.append(entry);
    m_loading = true;
    auto* item = new QListWidgetItem(m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    m_loading = false;
    updateRow(static_cast<int>(m_entries.size() - 1));
    m_list->setCurrentRow(static_cast<int>(m_entries.size() - 1));
}

// Taking the item can move the current row while the list still has one row more than m_entries,
// so showSelected may run on a mismatched row. The call at the end fills the editor again once
// both agree.
void FeedsDialog::removeSelected()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries.removeAt(row);
    delete m_list->takeItem(row);
    m_problem->clear();
    showSelected();
}

// Sets the text before the tick, and each reports a change. Unguarded, setText on a new row would
// store its missing tick as enabled = false, and the next line would then show that. The old
// m_loading is put back, not cleared, because the constructor calls this inside its own loading
// section.
void FeedsDialog::updateRow(int row)
{
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    const bool loading = m_loading;
    m_loading = true;
    item->setText(feedEntryText(m_entries[row]));
    item->setCheckState(m_entries[row].enabled ? Qt::Checked : Qt::Unchecked);
    m_loading = loading;
}

// Without m_loading, setting the server text would run takeFields and overwrite this entry's call
// and filter with those of the feed shown before. An entry does not record which login button was
// chosen: an empty path shows as receive-only. Clears m_loading at the end, so it must not be
// called inside a loading section.
void FeedsDialog::showSelected()
{
    const int row = m_list->currentRow();
    m_remove->setEnabled(row >= 0);
    if (row < 0 || row >= m_entries.size()) {
        m_editor->setCurrentIndex(kEmptyPage);
        return;
    }
    const FeedEntry& entry = m_entries[row];
    m_loading = true;
    m_editor->setCurrentIndex(pageOf(entry.kind));
    switch (entry.kind) {
    case FeedEntry::Kind::AprsIs:
        m_server->setText(entry.address);
        m_call->setText(entry.call);
        m_filter->setText(entry.filter);
        m_passcodeFile->setText(entry.passcodeFile);
        (entry.passcodeFile.isEmpty() ? m_receiveOnly : m_fromFile)->setChecked(true);
        break;
    case FeedEntry::Kind::KissTcp:
        m_kissAddress->setText(entry.address);
        break;
    case FeedEntry::Kind::KissSerial:
        m_device->setEditText(entry.address);
        m_baud->setEditText(QString::number(entry.baud));
        break;
    }
    m_loading = false;
}

// Copies only the fields of the entry's own kind, since the other pages may still hold another
// feed's texts. Texts are kept as typed; only the speed is converted, so " 9600 " gives 9600 and
// "fast" gives -1.
void FeedsDialog::takeFields()
{
    const int row = m_list->currentRow();
    if (m_loading || row < 0 || row >= m_entries.size())
        return;
    FeedEntry& entry = m_entries[row];
    switch (entry.kind) {
    case FeedEntry::Kind::AprsIs:
        entry.address = m_server->text();
        entry.call = m_call->text();
        entry.filter = m_filter->text();
        // Receive-only keeps no file; a file chosen but not yet typed is an empty path.
        entry.passcodeFile = m_fromFile->isChecked() ? m_passcodeFile->text() : QString();
        break;
    case FeedEntry::Kind::KissTcp:
        entry.address = m_kissAddress->text();
        break;
    case FeedEntry::Kind::KissSerial: {
        entry.address = m_device->currentText();
        bool number = false;
        const int baud = m_baud->currentText().trimmed().toInt(&number);
        // A speed that is not a number goes to the check as one it refuses.
        entry.baud = number ? baud : -1;
        break;
    }
    }
    updateRow(row);
}

// Clearing the box and adding the first item both change its edit text, so the typed text is kept
// aside and put back, even when no port has that name. m_loading stops those changes from reaching
// the selected entry.
void FeedsDialog::refreshDevices()
{
    const QString typed = m_device->currentText();
    const bool loading = m_loading;
    m_loading = true;
    m_device->clear();
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        QString label = port.systemLocation();
        m_device->addItem(label);
        if (!port.description().isEmpty())
            m_device->setItemData(m_device->count() - 1, port.description(), Qt::ToolTipRole);
    }
    m_device->setEditText(typed);
    m_loading = loading;
}

// Writes no entry itself: the button and the text each signal takeFields when they change. A
// cancelled file dialog returns an empty path and changes nothing.
void FeedsDialog::browsePasscodeFile()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Passcode File"), m_passcodeFile->text());
    if (path.isEmpty())
        return;
    m_fromFile->setChecked(true);
    m_passcodeFile->setText(path);
}

void FeedsDialog::accept()
{
    // Every feed is checked, enabled or not: what is saved must start when it is enabled.
    for (int row = 0; row < m_entries.size(); ++row) {
        // A copy, so that the user's own tick stays in m_entries. What the check adds to scratch
        // is thrown away; only the problem text counts.
        FeedEntry entry = m_entries[row];
        entry.enabled = true;
        LiveFeedOptions scratch;
        // The radio buttons show the current row alone, so only there can a file chosen without a
        // name be told from receive-only.
        QString problem;
        // A file chosen but not named would quietly log in receive-only.
        if (entry.kind == FeedEntry::Kind::AprsIs && entry.passcodeFile.isEmpty()
            && row == m_list->currentRow() && m_fromFile->isChecked())
            problem = QStringLiteral("Passcode file: name the file that holds the passcode, or "
                                     "choose receive-only");
        else
            problem = addFeedEntry(entry, scratch);
        if (!problem.isEmpty()) {
            // Moving to another row shows the failing feed's fields. If it is selected already no
            // signal comes, and the fields, with the chosen login button, stay as they are.
            m_list->setCurrentRow(row);
            m_problem->setText(problem);
            return;
        }
    }
    m_problem->clear();
    // Reached only when all feeds passed, so a refused set never replaces part of the saved one.
    const std::unique_ptr<QSettings> stored = m_settings();
    saveFeedEntries(*stored, m_entries);
    QDialog::accept();
}

} // namespace relaywatch
