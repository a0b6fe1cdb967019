/*
 * Builds a fresh context menu for the selected row on each request and wires its actions to the
 * core. Details leaves through a signal, a relay choice goes straight to the core, and a filter
 * choice goes to both the core and the user's settings. The constructor reads the remembered
 * filter back, so the core has it before the first menu is built.
 */
#include "app/ListContextMenu.h"

#include "addon/AddonCore.h"
#include "history/StationDetailsRows.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace relaywatch {

namespace {

QString shown(const std::string& bytes)
{
    // For display only: the actions carry the original bytes of the row or relay.
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

const char* const ListContextMenu::kFilterKey = "history/filter";

ListContextMenu::ListContextMenu(AddonCore& core, QWidget* parent)
    : QObject(parent)
    , m_core(core)
    , m_parent(parent)
{
    const QString remembered = QSettings().value(QLatin1String(kFilterKey)).toString();
    // A remembered name that gives no filter falls back to All.
    const auto filter = filterFromName(remembered.toStdString());
    m_core.setHistoryFilter(filter.value_or(HistoryFilter::All));
}

void ListContextMenu::setFilter(HistoryFilter filter)
{
    m_core.setHistoryFilter(filter);
    QSettings().setValue(QLatin1String(kFilterKey), QString::fromLatin1(filterName(filter).data()));
}

QMenu* ListContextMenu::build(const std::string& row)
{
    // The old menu may still be handling the event that led here, so it is deleted later, from the
    // event loop.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(m_parent);
    m_menu->setObjectName(QStringLiteral("listMenu"));

    QAction* details = m_menu->addAction(QStringLiteral("Details…"));
    details->setObjectName(QStringLiteral("details"));
    details->setEnabled(!row.empty());
    connect(details, &QAction::triggered, this, [this, row] { emit detailsRequested(row); });

    QMenu* coverage = m_menu->addMenu(QStringLiteral("Relay coverage"));
    coverage->setObjectName(QStringLiteral("coverage"));
    std::vector<std::string> relays;
    // The choices are copied out inside the callback, so the history pointer is not used after
    // readHistory returns.
    m_core.readHistory(
        [&relays, &row](const RelayHistory* history) { relays = coverageChoices(history, row); });
    for (const std::string& relay : relays) {
        QAction* action = coverage->addAction(shown(relay));
        // relay is captured by value because the vector is gone by the time an action is
        // triggered.
        connect(
            action, &QAction::triggered, this, [this, relay] { m_core.showRelayCoverage(relay); });
    }
    coverage->setEnabled(!relays.empty() && m_core.hasHistory());

    m_menu->addSeparator();
    const struct {
        HistoryFilter filter;
        const char* text;
        const char* name;
    } filters[] = {
        { HistoryFilter::RadioOnly, "RF only", "rfOnly" },
        { HistoryFilter::InternetOnly, "Internet only", "internetOnly" },
        { HistoryFilter::HeardDirect, "Heard direct", "heardDirect" },
    };
    for (const auto& f : filters) {
        QAction* action = m_menu->addAction(QString::fromLatin1(f.text));
        action->setObjectName(QString::fromLatin1(f.name));
        action->setCheckable(true);
        // Set before the connection below: otherwise ticking the current filter here would already
        // run setFilter and write the settings.
        action->setChecked(m_core.historyFilter() == f.filter);
        // Ticking one unticks the others; unticking it shows every station again.
        connect(action, &QAction::toggled, this,
            [this, filter = f.filter](bool on) { setFilter(on ? filter : HistoryFilter::All); });
    }
    return m_menu;
}

QMenu* ListContextMenu::popup(const std::string& row, const QPoint& globalPos)
{
    QMenu* shownMenu = build(row);
    shownMenu->popup(globalPos);
    return shownMenu;
}

} // namespace relaywatch
