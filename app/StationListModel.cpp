#include "app/StationListModel.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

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

bool isAscii(const std::string& bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The shown text folded to one case, as UTF-8 so that keys compare as bytes in code point
// order. Only rows that are not ASCII need one made: an ASCII row is its own key once A-Z are
// folded, which the comparison does as it goes.
std::string foldedKey(const std::string& bytes)
{
    return shownText(bytes).toCaseFolded().toStdString();
}

unsigned char foldedAscii(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The order of two sort keys, each either an ASCII row folded on the fly or a made key.
int compareKeys(std::string_view a, bool foldA, std::string_view b, bool foldB)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = foldA ? foldedAscii(a[i]) : static_cast<unsigned char>(a[i]);
        const unsigned char y = foldB ? foldedAscii(b[i]) : static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void StationListModel::setRows(std::vector<std::string> rows)
{
    // Keys only for the rare rows that are not ASCII, so sorting a full table copies no row.
    std::vector<std::string> madeKeys(rows.size());
    std::vector<bool> made(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!isAscii(rows[i])) {
            madeKeys[i] = foldedKey(rows[i]);
            made[i] = true;
        }
    }
    std::vector<std::uint32_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view keyA = made[a] ? madeKeys[a] : rows[a];
        const std::string_view keyB = made[b] ? madeKeys[b] : rows[b];
        if (const int byKey = compareKeys(keyA, !made[a], keyB, !made[b]))
            return byKey < 0;
        return rows[a] < rows[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(rows[i]));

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
    const std::string& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return shownText(row);
    // A tip is read, not scrolled: its first few thousand characters, and a word that more follow.
    constexpr std::size_t kToolTipBytes = 4096;
    if (role == Qt::ToolTipRole)
        return row.size() <= kToolTipBytes ? shownText(row)
                                           : shownText(row.substr(0, kToolTipBytes))
                + QStringLiteral(" ... (%1 more bytes)").arg(row.size() - kToolTipBytes);
    return {};
}

Qt::ItemFlags StationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace relaywatch
