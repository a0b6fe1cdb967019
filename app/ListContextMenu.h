#pragma once

#include "history/HistoryFilter.h"

#include <QObject>

#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QPoint;
class QWidget;

namespace relaywatch {

class AddonCore;

// List1's context menu (right click, the keyboard's menu key): "Details…" of the selected
// station, "Relay coverage" of one of its relays (or of itself, where it is a relay), and the
// filter of the coverage plot: "RF only", "Internet only", "Heard direct", at most one ticked,
// remembered in the user's settings ("history/filter").
class ListContextMenu : public QObject {
    Q_OBJECT

public:
    // REQUIRES: core outlives this. The remembered filter is handed to core.
    ListContextMenu(AddonCore& core, QWidget* parent);

    // Shows the menu at globalPos (non-blocking) for the selected row; row is empty without
    // one. The menu lives until the next one is shown.
    QMenu* popup(const std::string& row, const QPoint& globalPos);
    // Builds the menu for row, not shown.
    QMenu* build(const std::string& row);
    QMenu* menu() const { return m_menu; }

    // The settings key of the filter.
    static const char* const kFilterKey;

signals:
    // "Details…" was chosen for row.
    void detailsRequested(const std::string& row);

private:
    void setFilter(HistoryFilter filter);

    AddonCore& m_core;
    QWidget* m_parent;
    QMenu* m_menu = nullptr;
};

} // namespace relaywatch
