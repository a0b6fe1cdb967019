#include "StationListModel.h"

#include <algorithm>

StationListModel::StationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void StationListModel::setRows(std::vector<std::string> rows)
{
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (auto& bytes : rows) {
        QString shown
            = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QString sortKey = shown.toCaseFolded();
        sorted.push_back({std::move(bytes), std::move(shown), std::move(sortKey)});
    }
    // Folding once per row keeps the sort to plain comparisons.
    std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        if (const int order = QString::compare(a.sortKey, b.sortKey, Qt::CaseSensitive))
            return order < 0;
        return a.bytes < b.bytes;
    });

    beginResetModel();
    m_rows = std::move(sorted);
    endResetModel();
}

void StationListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int StationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant StationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The tool tip shows relay lists too long for the list's width.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows[static_cast<std::size_t>(index.row())].shown;
    return {};
}

Qt::ItemFlags StationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
