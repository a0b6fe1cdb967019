// List1's context menu with the real widgets: the details of a station in a sortable table,
// relay coverage on the host's map, and the filter remembered in the user's settings.
#include "app/ListContextMenu.h"
#include "app/StationDetailsDialog.h"
#include "tests/app/FormHarness.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>

using namespace relaywatch;

namespace {

// Separators are left out because they carry no text; a submenu counts as one entry, under its own
// title.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// The texts of the table's rows, in display order, for column.
QStringList column(const QTableView* table, int column)
{
    // Reads the model the view shows, not the screen, so it works on a dialog that is not visible.
    // Sorting has to reorder this model for the tests to see it.
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

} // namespace

// Each test gets a fresh form with the same four positions and the same small history from
// start(), then drives the menu either by events on the list or by build() and an action's object
// name. Rows are sorted by callsign: 0 is RLY1, 1 is TEST1 and 2 is TEST2. The user's settings
// outlive the form, which lets a test restart it and see what was remembered.
class ListContextMenuTest : public QObject {
    Q_OBJECT

private slots:
    // QSettings() without arguments takes its name from the application, so the name has to be set
    // before the first init() clears the store.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("rwatch")); }
    void init()
    {
        // Without this a filter remembered by one test would hide rows in the next one. It comes
        // before start() because the form picks up the filter when it starts.
        QSettings().clear();
        start();
    }
    void cleanup() { m_h.reset(); }

    void rightClickAndMenuKeyOpenTheMenuOfTheRowUnder()
    {
        m_h->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));
        QListView* list = m_h->list();
        const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
        // The press makes the row under the pointer current; the context menu event is sent
        // separately, with the position both in the viewport and on the screen.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, second);
        QContextMenuEvent click(
            QContextMenuEvent::Mouse, second, list->viewport()->mapToGlobal(second));
        QApplication::sendEvent(list->viewport(), &click);
        QCOMPARE(m_h->form->selectedRow(), 1);
        // The menu is examined after sendEvent has returned, so it has to be shown without
        // blocking: exec() would hold the test inside its own event loop.
        QMenu* menu = m_h->form->listMenu()->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(actionTexts(menu),
            (QStringList { QStringLiteral("Details…"), QStringLiteral("Relay coverage"),
                QStringLiteral("RF only"), QStringLiteral("Internet only"),
                QStringLiteral("Heard direct") }));
        // The submenu follows the order of relays in the row, RLY1 before GATE9:, unlike the
        // details table, which starts with GATE9:. The colon is part of the name.
        QCOMPARE(actionTexts(menu->findChild<QMenu*>(QStringLiteral("coverage"))),
            (QStringList { QStringLiteral("RLY1"), QStringLiteral("GATE9:") }));
        menu->close();

        // The keyboard's menu key: the X11 platform turns it into a keyboard context-menu
        // event for the focus widget at the current row (offscreen has no such key), so the
        // test sends that event.
        list->setFocus();
        const QPoint current = list->visualRect(list->currentIndex()).center();
        QContextMenuEvent key(
            QContextMenuEvent::Keyboard, current, list->viewport()->mapToGlobal(current));
        QApplication::sendEvent(list->viewport(), &key);
        // Each opening builds a new menu; only the old pointer's value is compared here, it is not
        // followed.
        QVERIFY(m_h->form->listMenu()->menu() != menu);
        QTRY_VERIFY(m_h->form->listMenu()->menu()->isVisible());
        QCOMPARE(actionTexts(
                     m_h->form->listMenu()->menu()->findChild<QMenu*>(QStringLiteral("coverage"))),
            (QStringList { QStringLiteral("RLY1"), QStringLiteral("GATE9:") }));
        m_h->form->listMenu()->menu()->close();
    }

    void detailsShowTheRelaysSortably()
    {
        m_h->form->show();
        select(1); // TEST1
        trigger("details");
        auto* dialog = m_h->form->findChild<StationDetailsDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTableView* table = dialog->table();
        QCOMPARE(
            column(table, 0), (QStringList { QStringLiteral("GATE9:"), QStringLiteral("RLY1") }));
        // TEST1 came twice through RLY1, once by radio and once through GATE9:, which gives the
        // counts 2 and 1 and the source "RF and internet" for RLY1.
        QCOMPARE(column(table, 1), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
        // Times in UTC; the window's history takes the system clock.
        const QRegularExpression utc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (const QString& when : column(table, 2) + column(table, 3))
            QVERIFY2(utc.match(when).hasMatch(), qPrintable(when));
        QCOMPARE(column(table, 4),
            (QStringList { QStringLiteral("Internet"), QStringLiteral("RF and internet") }));
        QCOMPARE(
            column(table, 5), (QStringList { QStringLiteral("303.5"), QStringLiteral("174.6") }));
        // The three packets are the three TEST1 beacons of start(); the one without a relay in its
        // path is the one heard direct.
        QVERIFY(dialog->summary()->text().startsWith(QStringLiteral("TEST1: 3 packet(s)")));
        QVERIFY(dialog->summary()->text().contains(QStringLiteral("heard direct 1 time(s)")));
        // TEST1 carried no other station, so the part about its work as a relay stays hidden.
        QVERIFY(dialog->relaySummary()->isHidden());

        // A click on a header sorts by its column; again, the other way.
        const QHeaderView* header = table->horizontalHeader();
        // Five pixels inside the section keeps the click off its border, where a drag would resize
        // the column instead of sorting. The first click sorts upwards, 174.6 before 303.5.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
        QCOMPARE(
            column(table, 0), (QStringList { QStringLiteral("RLY1"), QStringLiteral("GATE9:") }));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
        QCOMPARE(
            column(table, 0), (QStringList { QStringLiteral("GATE9:"), QStringLiteral("RLY1") }));
        dialog->close();
    }

    // A station heard through several relays, as the README shows it; with
    // RELAYWATCH_SCREENSHOT_DIR set the dialog is written there as details.png.
    void detailsOfAStationWithManyRelays()
    {
        // Latitude 0 marks a relay without a position: MTNTOP is heard but not added to the
        // position store, so the table also has a row whose distance is unknown.
        const struct {
            const char* relay;
            double lat;
            double lon;
            int packets;
            const char* tail;
        } relays[] = {
            { "DIGI1", 52.06, -1.34, 14, " Port=1" },
            { "DIGI5", 52.34, -1.37, 6, " Port=1" },
            { "DIGI6", 52.08, -1.60, 3, " Port=2" },
            { "MTNTOP", 0, 0, 1, " Port=1" },
        };
        for (const auto& r : relays) {
            if (r.lat != 0)
                m_h->positions.add(r.relay, r.lat, r.lon);
            for (int i = 0; i < r.packets; ++i)
                m_h->host->raiseBeacon(
                    "TEST1", std::string("TEST1>APRS,") + r.relay + "*,WIDE2-1" + r.tail);
        }
        m_h->positions.add("IGATE3", 52.0, -1.34);
        // These four also pass DIGI1, which brings it to 14 + 4 = 18 packets and makes its source
        // both radio and internet.
        for (int i = 0; i < 4; ++i)
            m_h->host->raiseBeacon("TEST1", "TEST1>APRS,DIGI1*,qAR,IGATE3:");
        m_h->form->refreshList();
        select(1); // TEST1
        trigger("details");
        auto* dialog = m_h->form->findChild<StationDetailsDialog*>();
        QVERIFY(dialog);
        QTableView* table = dialog->table();
        // The five relays raised here, IGATE3: among them, and RLY1 and GATE9: from start() make
        // seven. The unused WIDE2-1 in the paths adds no row.
        QCOMPARE(table->model()->rowCount(), 7);
        // The counts have to sort as numbers: as text, the 6 of DIGI5 would come before 18.
        table->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(column(table, 0).first(), QStringLiteral("DIGI1"));
        QCOMPARE(column(table, 1).first(), QStringLiteral("18"));
        QCOMPARE(column(table, 4).first(), QStringLiteral("RF and internet"));
        const QString folder = qEnvironmentVariable("RELAYWATCH_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            dialog->resize(720, 330);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QVERIFY(dialog->grab().save(QDir(folder).filePath(QStringLiteral("details.png"))));
        }
    }

    void detailsOfARelayGiveItsFurthestStationAndMedian()
    {
        select(0); // RLY1, which carried TEST1 and TEST2
        trigger("details");
        auto* dialog = m_h->form->findChild<StationDetailsDialog*>();
        QVERIFY(dialog);
        // With two stations the median is the mean of both distances: TEST1 at 174.6 km and TEST2
        // at about 131.8 km give 153.2 km.
        QCOMPARE(dialog->relaySummary()->text(),
            QStringLiteral("As a relay: carried 2 station(s); furthest TEST1 at 174.6 km; median "
                           "distance 153.2 km."));
        // RLY1 has no history of its own: its row's relays, without counts.
        QVERIFY(dialog->summary()->text().startsWith(QStringLiteral("No history of RLY1")));
        // WIDE1 comes from the slot that start() fills by hand. No packet stands behind it, so its
        // count is empty rather than 0.
        QCOMPARE(column(dialog->table(), 0), (QStringList { QStringLiteral("WIDE1") }));
        QCOMPARE(column(dialog->table(), 1), (QStringList { QString() }));
    }

    void relayCoverageIsPlottedOnTheHostsMap()
    {
        select(1); // TEST1
        // The relays' actions are reached by their place in the submenu, so the menu is built here
        // directly instead of through trigger(), which looks an action up by name.
        m_h->form->listMenu()->build(row(1));
        QMenu* coverage
            = m_h->form->listMenu()->menu()->findChild<QMenu*>(QStringLiteral("coverage"));
        coverage->actions().at(0)->trigger(); // RLY1
        // Map coordinates are minutes of arc, longitude first: RLY1 at 51.0, -2.0 becomes
        // (-120,3060) and TEST1 at 52.5, -1.25 becomes (-75,3150). The drawing is cleared before
        // the first text, and each station's line comes before its label.
        QCOMPARE(calls(m_h->takeCalls()),
            (QStringList { "ShowMap", "ClearDrawing 5",
                "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
                "DrawLine (-120,3060)-(-75,3150) 65280 0",
                "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
                "DrawLine (-120,3060)-(-60,3000) 65280 0",
                "DrawText TEST2 (-60,3000) 65280 '' 0 0000" }));
        QCOMPARE(m_h->caption("Home"), QStringLiteral("RLY1"));
        QCOMPARE(m_h->caption("digied"), QStringLiteral("Carried 2 Station(s)"));
        QCOMPARE(
            m_h->caption("IGated"), QStringLiteral("Furthest TEST1 174.6 km, median 153.2 km"));

        // The filter draws it again: TEST2 came through the internet only.
        trigger("rfOnly");
        // The redraw clears and draws but does not call ShowMap again.
        QCOMPARE(calls(m_h->takeCalls()),
            (QStringList { "ClearDrawing 5", "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
                "DrawLine (-120,3060)-(-75,3150) 65280 0",
                "DrawText TEST1 (-75,3150) 65280 '' 0 0000" }));
    }

    void theFilterIsOneAtATimeAndRemembered()
    {
        // The list hides the stations the filter leaves out: RLY1 has no history, TEST2 came
        // through the internet only.
        trigger("rfOnly");
        // Filtered rows are hidden in the view and stay in the model, so row numbers keep their
        // meaning under any filter.
        QCOMPARE(hiddenRows(), (QList<bool> { true, false, true }));
        trigger("internetOnly");
        QCOMPARE(m_h->form->core().historyFilter(), HistoryFilter::InternetOnly);
        // TEST1 stays visible under each of the three filters, because start() gives it one radio,
        // one internet and one direct packet.
        QCOMPARE(hiddenRows(), (QList<bool> { true, false, false }));
        trigger("heardDirect");
        QCOMPARE(m_h->form->core().historyFilter(), HistoryFilter::HeardDirect);
        // The ticks are read from a newly built menu, which has to take them from the current
        // filter.
        QMenu* menu = m_h->form->listMenu()->build(row(1));
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("internetOnly"))->isChecked());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("heardDirect"))->isChecked());
        QCOMPARE(QSettings().value(QLatin1String(ListContextMenu::kFilterKey)).toString(),
            QStringLiteral("direct"));

        // The next run starts with it; unticking it shows everything again.
        m_h.reset();
        start();
        QCOMPARE(m_h->form->core().historyFilter(), HistoryFilter::HeardDirect);
        QCOMPARE(hiddenRows(), (QList<bool> { true, false, true }));
        // Triggering the ticked action unticks it, which means no filter. That is remembered as
        // "all", not by removing the key.
        trigger("heardDirect");
        QCOMPARE(hiddenRows(), (QList<bool> { false, false, false }));
        QCOMPARE(m_h->form->core().historyFilter(), HistoryFilter::All);
        QCOMPARE(QSettings().value(QLatin1String(ListContextMenu::kFilterKey)).toString(),
            QStringLiteral("all"));

        // A remembered value that names no filter is no filter.
        m_h.reset();
        // Written while no form exists, so the next start() is the first to read it.
        QSettings().setValue(QLatin1String(ListContextMenu::kFilterKey), QStringLiteral("bogus"));
        start();
        QCOMPARE(m_h->form->core().historyFilter(), HistoryFilter::All);
    }

private:
    void start()
    {
        m_h = std::make_unique<FormHarness>();
        m_h->positions.add("TEST1", 52.5, -1.25);
        m_h->positions.add("TEST2", 50.0, -1.0);
        m_h->positions.add("RLY1", 51.0, -2.0);
        m_h->positions.add("GATE9", 50.0, 0.5);
        QVERIFY(m_h->start());
        // In these paths "Port=1" marks a packet heard by radio, and "qAR,GATE9:" one that came
        // through the internet. Together they give TEST1 a history of every kind and TEST2 an
        // internet one only.
        m_h->host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,WIDE2-1 Port=1");
        m_h->host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*,qAR,GATE9:");
        m_h->host->raiseBeacon("TEST1", "TEST1>APRS Port=1");
        m_h->host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*,qAR,GATE9:");
        // Gives RLY1 a row without any packet, the case of a station that is in the list but has
        // no history.
        m_h->form->stations().fillSlot(5, "RLY1", "WIDE1,");
        m_h->form->refreshList();
        // Drops the host calls made during start-up, so that a test can compare the complete list
        // of calls it causes itself.
        m_h->takeCalls();
    }
    QList<bool> hiddenRows() const
    {
        QList<bool> hidden;
        for (int row = 0; row < m_h->list()->model()->rowCount(); ++row)
            hidden << m_h->list()->isRowHidden(row);
        return hidden;
    }
    // at() throws for a row that is not there. The index must not be -1, which is why trigger()
    // checks for "no selection" first.
    std::string row(int index) const { return m_h->rows().at(static_cast<std::size_t>(index)); }
    void select(int index)
    {
        QListView* list = m_h->list();
        list->setCurrentIndex(list->model()->index(index, 0));
        // Host calls caused by selecting are dropped too, so they do not mix with those of the
        // action under test.
        m_h->takeCalls();
    }
    // Builds the menu for the selected row and triggers the action named name.
    void trigger(const char* name)
    {
        const int selected = m_h->form->selectedRow();
        // With no row selected the menu is built for an empty row text; the filter actions have to
        // exist there as well, since the filter test selects nothing.
        QMenu* menu = m_h->form->listMenu()->build(selected == -1 ? std::string() : row(selected));
        QAction* action = menu->findChild<QAction*>(QLatin1String(name));
        // Fails and returns before a null action is used; the message is the name that was not
        // found.
        QVERIFY2(action, name);
        action->trigger();
    }
    std::unique_ptr<FormHarness> m_h;
};

QTEST_MAIN(ListContextMenuTest)
#include "ListContextMenuTest.moc"
