#pragma once

#include "history/StationDetails.h"

#include <QAbstractTableModel>

#include <vector>

namespace relaywatch {

// A station's relays as a table: relay, packets, first and last heard (UTC), heard via, and the
// distance to the relay, in the texts and the order history/StationDetailsRows decides. Sorted
// by the model itself (a view's sortByColumn), so that every window sorts alike.
class RelayDetailsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Relay, Packets, FirstHeard, LastHeard, HeardVia, Distance, ColumnCount };

    explicit RelayDetailsModel(std::vector<RelayDetail> details, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<RelayDetail> m_details;
};

} // namespace relaywatch
