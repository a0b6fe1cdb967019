#pragma once

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

namespace relaywatch {

// The rows of the station list, kept sorted as a sorted list box keeps them: by the shown
// text without regard to case, rows that differ only in case then by their bytes, so the
// order never depends on the order the rows came in.
//
// Each row keeps its 8-bit bytes, which the list file, Delete and the plot use; the shown
// text is the bytes in the local 8-bit encoding.
class StationListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit StationListModel(QObject* parent = nullptr);

    // Replaces every row with rows, sorted, in one model reset.
    void setRows(std::vector<std::string> rows);
    // Removes every row.
    void clear();

    // The bytes of row. REQUIRES: 0 <= row < rowCount().
    const std::string& rowBytes(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<std::string> m_rows;
};

} // namespace relaywatch
