/*
 * Serves one station's relays to a view from a vector the model owns. Cells are made on demand:
 * data and headerData cast the column number to a DetailColumn and leave texts, alignment and
 * titles to the shared history functions. sort reorders the vector itself, so a row number can
 * mean another relay afterwards.
 */
#include "app/RelayDetailsModel.h"

#include "history/StationDetailsRows.h"

namespace relaywatch {

namespace {

// Column numbers are cast straight to DetailColumn, so both enums must keep the same order. This
// catches a differing count, not two columns swapped.
static_assert(RelayDetailsModel::ColumnCount == kDetailColumnCount);

QString shown(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

RelayDetailsModel::RelayDetailsModel(std::vector<RelayDetail> details, QObject* parent)
    : QAbstractTableModel(parent)
    , m_details(std::move(details))
{
}

int RelayDetailsModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: a valid parent must give 0.
    return parent.isValid() ? 0 : static_cast<int>(m_details.size());
}

int RelayDetailsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RelayDetailsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const auto column = static_cast<DetailColumn>(index.column());
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(
            Qt::AlignVCenter | (detailColumnIsNumber(column) ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return {};
    return shown(detailCellText(m_details[static_cast<std::size_t>(index.row())], column));
}

QVariant RelayDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(detailColumnTitle(static_cast<DetailColumn>(section)));
}

void RelayDetailsModel::sort(int column, Qt::SortOrder order)
{
    // Qt passes column -1 for no sorting; the rows then keep their present order.
    if (column < 0 || column >= ColumnCount)
        return;
    // The pair of signals makes views ask for the rows again; without it they could go on showing
    // the old order.
    emit layoutAboutToBeChanged();
    sortDetails(m_details, static_cast<DetailColumn>(column), order == Qt::DescendingOrder);
    emit layoutChanged();
}

} // namespace relaywatch
