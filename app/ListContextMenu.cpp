#include "app/ListContextMenu.h"

#include "addon/AddonCore.h"
#include "app/RowRelays.h"
#include "history/RelayCoverage.h"
#include "stations/RowText.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace relaywatch {

namespace {

QString shown(const std::string& bytes)
{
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
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(m_parent);
    m_menu->setObjectName(QStringLiteral("listMenu"));
    const RowParts parts = splitRow(row);

    QAction* details = m_menu->addAction(QStringLiteral("Details…"));
    details->setObjectName(QStringLiteral("details"));
    details->setEnabled(!row.empty());
    connect(details, &QAction::triggered, this, [this, row] { emit detailsRequested(row); });

    QMenu* coverage = m_menu->addMenu(QStringLiteral("Relay coverage"));
    coverage->setObjectName(QStringLiteral("coverage"));
    std::vector<std::string> relays;
    const RelayHistory* history = m_core.history();
    // The station itself, where it carried others.
    if (history && !row.empty() && !coveredStations(*history, parts.callsign).stations.empty())
        relays.push_back(parts.callsign);
    for (std::string& relay : rowRelays(parts.relays))
        relays.push_back(std::move(relay));
    for (const std::string& relay : relays) {
        QAction* action = coverage->addAction(shown(relay));
        connect(
            action, &QAction::triggered, this, [this, relay] { m_core.showRelayCoverage(relay); });
    }
    coverage->setEnabled(!relays.empty() && history);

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
