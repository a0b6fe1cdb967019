#include "StationListModel.h"

#include <algorithm>

namespace relaywatch {

StationListModel::StationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

namespace {

QString shownText(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The shown text folded to one case, as UTF-8 so that keys compare as bytes in code point
// order. Rows are nearly always ASCII, which folds without a round trip through QString.
std::string sortKeyOf(const std::string& bytes)
{
    std::string key = bytes;
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return shownText(bytes).toCaseFolded().toStdString();
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

} // namespace

void StationListModel::setRows(std::vector<std::string> rows)
{
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (auto& bytes : rows) {
        std::string sortKey = sortKeyOf(bytes);
        sorted.push_back({ std::move(bytes), std::move(sortKey) });
    }
    std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        if (const int order = a.sortKey.compare(b.sortKey))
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
    // Converted when asked for: a view asks only for the rows it shows.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return shownText(m_rows[static_cast<std::size_t>(index.row())].bytes);
    return {};
}

Qt::ItemFlags StationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace relaywatch
