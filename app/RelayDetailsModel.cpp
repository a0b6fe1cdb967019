#include "app/RelayDetailsModel.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace relaywatch {

RelayDetailsModel::RelayDetailsModel(std::vector<RelayDetail> details, QObject* parent)
    : QAbstractTableModel(parent)
    , m_details(std::move(details))
{
}

int RelayDetailsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_details.size());
}

int RelayDetailsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RelayDetailsModel::heardVia(const RelayUse& use)
{
    if (use.radioPackets > 0 && use.internetPackets > 0)
        return QStringLiteral("RF and internet");
    if (use.radioPackets > 0)
        return QStringLiteral("RF");
    if (use.internetPackets > 0)
        return QStringLiteral("Internet");
    return {};
}

QString RelayDetailsModel::utcText(UtcSeconds when)
{
    return QDateTime::fromSecsSinceEpoch(when, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant RelayDetailsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RelayDetail& detail = m_details[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == Packets || index.column() == Distance;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool sortKey = role == Qt::UserRole;
    // A relay only the list file names has no counts.
    const bool counted = detail.use.packets > 0;
    if (!counted && !sortKey && index.column() != Relay && index.column() != Distance)
        return QString();
    switch (index.column()) {
    case Relay:
        return QString::fromLocal8Bit(detail.relay.data(), qsizetype(detail.relay.size()));
    case Packets:
        return QVariant::fromValue<qulonglong>(detail.use.packets);
    case FirstHeard:
        return sortKey ? QVariant::fromValue<qlonglong>(detail.use.firstHeard)
                       : QVariant(utcText(detail.use.firstHeard));
    case LastHeard:
        return sortKey ? QVariant::fromValue<qlonglong>(detail.use.lastHeard)
                       : QVariant(utcText(detail.use.lastHeard));
    case HeardVia:
        return heardVia(detail.use);
    case Distance:
        if (sortKey)
            return detail.hasDistance ? detail.distanceKm : std::numeric_limits<double>::max();
        return detail.hasDistance ? QString::number(detail.distanceKm, 'f', 1) : QString();
    default:
        return {};
    }
}

QVariant RelayDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Relay:
        return QStringLiteral("Relay");
    case Packets:
        return QStringLiteral("Packets");
    case FirstHeard:
        return QStringLiteral("First heard (UTC)");
    case LastHeard:
        return QStringLiteral("Last heard (UTC)");
    case HeardVia:
        return QStringLiteral("Heard via");
    case Distance:
        return QStringLiteral("Distance (km)");
    default:
        return {};
    }
}

} // namespace relaywatch
