#include "app/StationDetailsDialog.h"

#include "app/RelayDetailsModel.h"
#include "app/RowRelays.h"
#include "history/RelayCoverage.h"
#include "history/StationDetails.h"
#include "stations/RowText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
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
    const RowParts parts = splitRow(row);
    const std::string& callsign = parts.callsign;
    setWindowTitle(QStringLiteral("Details of %1").arg(shown(callsign)));
    setObjectName(QStringLiteral("details"));

    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_relaySummary = new QLabel(this);
    m_relaySummary->setObjectName(QStringLiteral("relaySummary"));
    m_relaySummary->setWordWrap(true);
    layout->addWidget(m_relaySummary);

    const StationHistory* station = history ? history->station(callsign) : nullptr;
    std::vector<RelayDetail> details;
    if (station) {
        details = stationDetails(*history, callsign, positions);
        QString text = QStringLiteral("%1: %2 packet(s), first heard %3, last heard %4 UTC")
                           .arg(shown(callsign))
                           .arg(station->packets)
                           .arg(RelayDetailsModel::utcText(station->firstHeard),
                               RelayDetailsModel::utcText(station->lastHeard));
        if (station->directPackets > 0)
            text += QStringLiteral("; heard direct %1 time(s), last %2 UTC")
                        .arg(station->directPackets)
                        .arg(RelayDetailsModel::utcText(station->lastDirect));
        else
            text += QStringLiteral("; never heard direct");
        m_summary->setText(text + QLatin1Char('.'));
    } else {
        // Only the list file's relays are known: their names, no counts.
        for (const std::string& relay : rowRelays(parts.relays)) {
            RelayDetail detail;
            detail.igate = !relay.empty() && relay.back() == ':';
            detail.relay = relay;
            details.push_back(std::move(detail));
        }
        m_summary->setText(QStringLiteral("No history of %1: its relays as the list holds them.")
                               .arg(shown(callsign)));
    }

    if (history) {
        const RelayCoverage coverage = relayCoverage(*history, callsign, positions);
        if (!coverage.stations.empty()) {
            QString text
                = QStringLiteral("As a relay: carried %1 station(s)").arg(coverage.stations.size());
            if (coverage.withDistance > 0)
                text += QStringLiteral("; furthest %1 at %2 km; median distance %3 km")
                            .arg(shown(coverage.furthest))
                            .arg(coverage.furthestKm, 0, 'f', 1)
                            .arg(coverage.medianKm, 0, 'f', 1);
            m_relaySummary->setText(text + QLatin1Char('.'));
        }
    }
    m_relaySummary->setVisible(!m_relaySummary->text().isEmpty());

    auto* model = new RelayDetailsModel(std::move(details), this);
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(model);
    sorted->setSortRole(Qt::UserRole);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("relays"));
    m_table->setModel(sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(RelayDetailsModel::Relay, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 360);
}

} // namespace relaywatch
