#pragma once

#include "history/RelayHistory.h"
#include "positions/PositionSearch.h"

#include <QDialog>

#include <string>

class QLabel;
class QTableView;

namespace relaywatch {

// A station's details: its totals, its relays in a sortable table (RelayDetailsModel), and
// where the name is itself a relay, the stations it carried with the furthest one and the
// median distance. A station without history shows the relays its list row holds.
class StationDetailsDialog : public QDialog {
    Q_OBJECT

public:
    // history and positions may be nullptr; row is the station's row of the list.
    StationDetailsDialog(const RelayHistory* history, PositionSearch* positions,
        const std::string& row, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QLabel* summary() const { return m_summary; }
    QLabel* relaySummary() const { return m_relaySummary; }

private:
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_relaySummary = nullptr;
};

} // namespace relaywatch
