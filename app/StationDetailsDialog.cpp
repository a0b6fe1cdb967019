/*
 * Builds the whole dialog in its constructor from a single StationDetailsView: title and summaries
 * become text, and the relays move into a RelayDetailsModel that the table shows and sorts. The
 * view is taken once, so an open dialog does not follow later changes in the history. The widgets
 * and the model are children of the dialog and are deleted with it.
 */
#include "app/StationDetailsDialog.h"

#include "app/RelayDetailsModel.h"
#include "history/StationDetailsRows.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace relaywatch {

namespace {

QString shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

StationDetailsDialog::StationDetailsDialog(
    const RelayHistory* history, PositionSearch* positions, const std::string& row, QWidget* parent)
    : QDialog(parent)
{
    StationDetailsView view = stationDetailsView(history, positions, row);
    setWindowTitle(shown(view.title));
    setObjectName(QStringLiteral("details"));

    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(shown(view.summary), this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_relaySummary = new QLabel(shown(view.relaySummary), this);
    m_relaySummary->setObjectName(QStringLiteral("relaySummary"));
    m_relaySummary->setWordWrap(true);
    layout->addWidget(m_relaySummary);
    // The label is made even when it has no text, so relaySummary() does not return null; hiding
    // it leaves no gap.
    m_relaySummary->setVisible(!view.relaySummary.empty());

    // view.relays is moved from here and must not be read below.
    auto* model = new RelayDetailsModel(std::move(view.relays), this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("relays"));
    m_table->setModel(model);
    m_table->setSortingEnabled(true);
    // Enabling sorting has already sorted by the header's current indicator; this sets the
    // starting order explicitly.
    m_table->sortByColumn(RelayDetailsModel::Relay, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
}

} // namespace relaywatch
