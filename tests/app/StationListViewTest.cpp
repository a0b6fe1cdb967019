// The station list: refresh, sorting, selection and the buttons, Delete and Delete All.
#include "tests/app/FormHarness.h"

#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

using namespace relaywatch;

namespace {

// Records the order in which watched widgets become enabled.
class EnableOrder : public QObject {
public:
    // Object names in the order the widgets came on. A widget that is switched off and on again
    // appears twice, so an exact comparison also catches needless toggling.
    QStringList order;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends EnabledChange after the state has changed, and for both directions, so
        // isEnabled() picks out the widgets that were switched on. The cast holds only while the
        // filter is installed on widgets alone.
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            order << watched->objectName();
        // Returning false passes the event on, so watching does not alter how the widget behaves.
        return false;
    }
};

} // namespace

// Drives the form through a harness rebuilt for each test. Stations come in either as host beacons
// or straight into a slot with fillSlot(), and neither way shows in the list until refreshList(),
// a timer tick or a deletion refills it. That is why the tests refresh before they select or
// compare rows.
class StationListViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and skips the function if the check here fails,
    // so the tests can use m_h without testing it.
    void init()
    {
        m_h = std::make_unique<FormHarness>();
        QVERIFY(m_h->start());
    }
    // Runs after failed tests too, so no station, selection or queued answer reaches the next
    // test.
    void cleanup() { m_h.reset(); }

    // A row is the call sign padded to twelve bytes, a tab, and the relay list. "AB" comes before
    // "AB-1", and two call signs that differ only in case are both kept, the upper-case one first.
    void rowsAreSortedWithoutRegardToCase()
    {
        for (const char* call : { "bravo", "ALPHA", "Charlie", "alpha", "AB-1", "AB" })
            beacon(call);
        // A beacon after the refresh does not show until the next one.
        m_h->form->refreshList();
        beacon("ZULU");
        QCOMPARE(m_h->rows(),
            (std::vector<std::string> { "AB          \tRLY1,", "AB-1        \tRLY1,",
                "ALPHA       \tRLY1,", "alpha       \tRLY1,", "bravo       \tRLY1,",
                "Charlie     \tRLY1," }));
        m_h->form->refreshList();
        // ZULU was stored when it was heard; the second refresh only makes it visible.
        QCOMPARE(m_h->rows().back(), std::string("ZULU        \tRLY1,"));
    }

    // É and é fold to the same letter, which lies after z, so both follow the TESTZ pair. Within a
    // pair the smaller byte wins: 0x89 (É) before 0xA9 (é). Both lower-case forms are heard before
    // their upper-case ones, so order of arrival cannot produce this result.
    void lettersBeyondAsciiSortByTheirFoldedCase()
    {
        // TESTé, TESTÉ and TESTz in UTF-8, the local 8-bit encoding here.
        for (const char* call : { "TEST\xC3\xA9", "TESTz", "TEST\xC3\x89", "TESTZ" })
            beacon(call);
        m_h->form->refreshList();
        QCOMPARE(m_h->rows(),
            (std::vector<std::string> { "TESTZ       \tRLY1,", "TESTz       \tRLY1,",
                "TEST\xC3\x89"
                "      \tRLY1,",
                "TEST\xC3\xA9"
                "      \tRLY1," }));
    }

    void theListIsHiddenWhileItIsFilled()
    {
        beacon("TEST1");
        QList<bool> hiddenAtReset;
        connect(m_h->list()->model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [&] { hiddenAtReset << m_h->list()->isHidden(); });
        m_h->form->refreshList();
        // Without this check the next one would pass on an empty list, that is, if the refresh
        // never reset the model.
        QVERIFY(!hiddenAtReset.isEmpty());
        QVERIFY(!hiddenAtReset.contains(false));
        // isHidden() reports the widget's own hidden flag, so the check works although this test
        // never shows the form.
        QVERIFY(!m_h->list()->isHidden());
    }

    // Selection is kept by row number. TEST4 is in row 1 until TEST1 sorts in at the top; then row
    // 1 holds TEST2 and that becomes the selected station.
    void refreshKeepsTheSelectedPosition()
    {
        for (const char* call : { "TEST2", "TEST4" })
            beacon(call);
        m_h->form->refreshList();
        select(1); // TEST4
        // Switched off by hand, so that finding them enabled later proves the refresh itself sets
        // them from the selection.
        for (const char* name : { "Command1", "Command2", "Command3" })
            m_h->child<QPushButton>(name)->setEnabled(false);

        beacon("TEST1");
        m_h->form->refreshList();
        QCOMPARE(m_h->form->selectedRow(), 1);
        QCOMPARE(
            m_h->rows()[1], std::string("TEST2       \tRLY1,")); // the position, not the station
        QVERIFY(buttonsEnabled());

        // The opposite case: with nothing selected, a refresh must not pick a row, and it leaves
        // the buttons off.
        m_h->list()->clearSelection();
        m_h->form->refreshList();
        QCOMPARE(m_h->form->selectedRow(), -1);
        QVERIFY(noButtonEnabled());
    }

    void everySelectionEnablesTheButtonsInOrder()
    {
        for (const char* call : { "TEST1", "TEST2", "TEST3" })
            beacon(call);
        m_h->form->refreshList();
        m_h->form->show();
        // The list needs a real layout before visualRect() can give a point to click.
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));
        // Installed after the first refresh, so only what the click causes is recorded.
        EnableOrder enabled;
        for (const char* name : { "Command1", "Command2", "Command3" })
            m_h->child<QPushButton>(name)->installEventFilter(&enabled);

        // By mouse.
        QListView* list = m_h->list();
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates, so the two fit together. Row 2 is TEST3.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
            list->visualRect(list->model()->index(2, 0)).center());
        QCOMPARE(m_h->form->selectedRow(), 2);
        QCOMPARE(enabled.order, (QStringList { "Command1", "Command2", "Command3" }));

        // By keyboard: arrows, and typing a call sign's first letters.
        m_h->form->refreshList();
        // clearSelection() leaves the current index where it was, on row 2. The refresh after it
        // resets the model and so drops that index too; otherwise the arrow key would move on from
        // the old row.
        m_h->list()->clearSelection();
        m_h->form->refreshList();
        QVERIFY(noButtonEnabled());
        list->setFocus();
        // The first arrow key selects the first row.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(m_h->form->selectedRow(), 0);
        QVERIFY(buttonsEnabled());

        m_h->list()->clearSelection();
        m_h->form->refreshList();
        // Keys typed in quick succession build up one search text, which Qt matches against the
        // start of the rows without regard to case, so "test2" finds TEST2 in row 1.
        QTest::keyClicks(list, "test2");
        QCOMPARE(m_h->form->selectedRow(), 1);
        QVERIFY(buttonsEnabled());
        // The refresh gives the focus back to the list.
        m_h->form->refreshList();
        // The list is hidden while it is filled, and Qt takes the focus from a widget that gets
        // hidden, so the form has to restore it or typing would stop working after a refresh.
        QVERIFY(list->hasFocus());

        // By the program.
        m_h->list()->clearSelection();
        m_h->form->refreshList();
        select(0);
        QVERIFY(buttonsEnabled());
    }

    void aRowDeselectedByCtrlClickLeavesTheButtonsDisabled()
    {
        for (const char* call : { "TEST1", "TEST2" })
            beacon(call);
        m_h->form->refreshList();
        m_h->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));
        QListView* list = m_h->list();
        // Worked out once for all three clicks; it stays right because nothing refills the list in
        // between.
        const QPoint second = list->visualRect(list->model()->index(1, 0)).center();

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(m_h->form->selectedRow(), 1);
        QVERIFY(buttonsEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        // Ctrl+click removes the selection but the row remains the current one, so selectedRow()
        // has to follow the selection and not the current index.
        QCOMPARE(m_h->form->selectedRow(), -1);
        QVERIFY(noButtonEnabled());

        // Nothing to show: Display does not reach the host.
        m_h->takeCalls();
        QTest::mouseClick(m_h->child<QPushButton>("Command1"), Qt::LeftButton);
        // The calls were emptied just before the click, so anything found here would come from the
        // disabled button.
        QVERIFY(m_h->takeCalls().empty());

        // Selecting again brings the buttons back.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
        QCOMPARE(m_h->form->selectedRow(), 1);
        QVERIFY(buttonsEnabled());
    }

    void timerTickRefreshes()
    {
        auto* timer = m_h->child<QTimer>("Timer1");
        beacon("TEST1");
        QVERIFY(m_h->rows().empty());
        // QTimer emits its timeout only for an event that carries its own id. Sending one by hand
        // runs the tick at once, without waiting for the interval.
        QTimerEvent tick(timer->timerId());
        QCoreApplication::sendEvent(timer, &tick);
        QCOMPARE(m_h->rows(), (std::vector<std::string> { "TEST1       \tRLY1," }));
    }

    // Delete looks a station up by call sign, not by row. With two TEST1 slots and the RLY2 row
    // selected, slot 0 (RLY1) is freed and the RLY2 row stays. Selection keeps position 1, now
    // TEST9, and no question is asked.
    void deleteFreesTheFirstSlotWithTheKey()
    {
        m_h->form->stations().fillSlot(0, "TEST1", "RLY1,");
        m_h->form->stations().fillSlot(1, "TEST1", "RLY2,");
        m_h->form->stations().fillSlot(2, "TEST9", "");
        m_h->form->refreshList();
        select(1); // TEST1 with RLY2, sorted after RLY1
        m_h->child<QPushButton>("Command2")->click();
        QCOMPARE(m_h->form->stations().slot(0).inUse, kSlotFree);
        QCOMPARE(m_h->form->stations().slot(1).inUse, kSlotUsed);
        QCOMPARE(
            m_h->rows(), (std::vector<std::string> { "TEST1       \tRLY2,", "TEST9       \t" }));
        QCOMPARE(m_h->form->selectedRow(), 1);
        QVERIFY(m_h->boxes.empty());
    }

    // A position past the end moves to the last row: 1 becomes 0 when one row is left. With no
    // rows left it becomes -1 and the buttons go off.
    void deletingTheLastRowSelectsTheNewLastRow()
    {
        for (const char* call : { "TEST1", "TEST2" })
            beacon(call);
        m_h->form->refreshList();
        select(1);
        m_h->child<QPushButton>("Command2")->click();
        QCOMPARE(m_h->rows(), (std::vector<std::string> { "TEST1       \tRLY1," }));
        QCOMPARE(m_h->form->selectedRow(), 0);
        QVERIFY(buttonsEnabled());

        m_h->child<QPushButton>("Command2")->click();
        QVERIFY(m_h->rows().empty());
        QCOMPARE(m_h->form->selectedRow(), -1);
        QVERIFY(noButtonEnabled());
    }

    void deleteWithoutSelectionOrMatchChangesNothing()
    {
        // The tab inside the call sign ends the key early, so the row can be selected but its key
        // matches no stored station.
        m_h->form->stations().fillSlot(0, "AB\tC", "RLY1,"); // its key is "AB": no slot
        m_h->form->stations().fillSlot(1, "TEST1", "");
        m_h->form->refreshList();
        // click() does nothing on a disabled button, so it is enabled by hand to reach the handler
        // with no row selected.
        m_h->child<QPushButton>("Command2")->setEnabled(true);
        m_h->child<QPushButton>("Command2")->click();
        QCOMPARE(m_h->rows().size(), std::size_t(2));

        select(0);
        // Connected after the refresh, so an entry here could only come from the click: a failed
        // lookup must not even refill the list.
        QList<bool> resets;
        connect(
            m_h->list()->model(), &QAbstractItemModel::modelReset, this, [&] { resets << true; });
        m_h->child<QPushButton>("Command2")->click();
        QVERIFY(resets.isEmpty());
        QCOMPARE(m_h->form->stations().slot(0).inUse, kSlotUsed);
        QCOMPARE(m_h->form->selectedRow(), 0);
    }

    void deleteAllAsksFirst()
    {
        auto* deleteAll = m_h->child<QPushButton>("Command3");
        for (const char* call : { "TEST1", "TEST2" })
            beacon(call);
        m_h->form->refreshList();

        // Enabled by hand, as the button is off without a selection and the click would not
        // arrive.
        deleteAll->setEnabled(true);
        deleteAll->click();
        QVERIFY(m_h->boxes.empty()); // no selection, no question

        select(0);
        // Queues the reply for the next message box, so it has to be in place before the click
        // that opens the box.
        m_h->answers.push_back(QMessageBox::No);
        deleteAll->click();
        QCOMPARE(m_h->boxes.size(), std::size_t(1));
        const MessageBoxRequest& box = m_h->boxes.back();
        QCOMPARE(box.title, QStringLiteral("Delete All"));
        QCOMPARE(box.text, QStringLiteral("Delete All?"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::No);
        // Answering No leaves both the stations and the selection as they were.
        QCOMPARE(m_h->rows().size(), std::size_t(2));
        QCOMPARE(m_h->form->selectedRow(), 0);

        m_h->answers.push_back(QMessageBox::Yes);
        deleteAll->click();
        QVERIFY(m_h->rows().empty());
        QCOMPARE(m_h->form->stations().usedCount(), 0);
        QCOMPARE(m_h->form->selectedRow(), -1);
        QVERIFY(noButtonEnabled());
    }

    void rowsShowTheLocalEncodingAndKeepTheirBytes()
    {
        // TESTé in UTF-8, the local 8-bit encoding here: six bytes, padded to twelve.
        const std::string callsign = "TEST\xC3\xA9";
        m_h->host->raiseBeacon(callsign, callsign + ">APRS,RLY1*,WIDE2-1:");
        m_h->form->refreshList();
        const QModelIndex first = m_h->list()->model()->index(0, 0);
        // Padding counts bytes, not letters: six bytes get six spaces, so the decoded text has
        // five letters and six spaces, eleven characters before the tab.
        QCOMPARE(first.data().toString(), QStringLiteral(u"TEST\u00E9      \tRLY1,"));
        QCOMPARE(m_h->rows()[0],
            std::string("TEST\xC3\xA9"
                        "      \tRLY1,"));
    }

    // The widest and a very narrow call sign are compared, because in a proportional font space
    // padding alone would start their relay lists at different places.
    void relayListsStartInASecondColumn()
    {
        m_h->form->stations().fillSlot(0, "WWWWWWWWWWWW", "RLY1,");
        m_h->form->stations().fillSlot(1, "I", "RLY1,");
        m_h->form->refreshList();
        m_h->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));

        QListView* list = m_h->list();
        // Grabbing the viewport, not the whole list, keeps image positions in step with
        // visualRect().
        const QImage image = list->viewport()->grab().toImage();
        // Past the ink of the widest call sign, short of the relays' column.
        const int afterWidest
            = list->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWWWW"))
            + list->fontMetrics().averageCharWidth();
        QList<int> relayStarts;
        for (int r = 0; r < 2; ++r) {
            const QRect rowRect = list->visualRect(list->model()->index(r, 0));
            // -1 means no ink found yet. It also ends the outer loop, since the break below leaves
            // only the inner one.
            int start = -1;
            // Inside the row's edges, where a focus frame would be drawn.
            for (int x = rowRect.left() + afterWidest; x < rowRect.right() - 2 && start == -1; ++x)
                for (int y = rowRect.top() + 2; y <= rowRect.bottom() - 2; ++y)
                    // Against the row's own ground at that height (a highlight may be shaded).
                    if (image.pixelColor(x, y) != image.pixelColor(rowRect.right() - 3, y)) {
                        start = x;
                        break;
                    }
            relayStarts << start;
        }
        // Two rows without any ink would both hold -1 and compare equal, so a real position is
        // required first.
        QVERIFY(relayStarts[0] > 0);
        QCOMPARE(relayStarts[1], relayStarts[0]);
    }

    // A row of megabytes (a loaded list, or a feed before relay lists were bounded) is laid out
    // only as far as it can be seen: what painting records stays the size of a short row's.
    void aRowOfMegabytesIsPaintedOnlyAsFarAsItShows()
    {
        std::string relays;
        for (int i = 0; relays.size() < 4 * 1024 * 1024; ++i)
            relays += "R" + std::to_string(i) + ",";
        m_h->form->stations().fillSlot(0, "BIG", relays);
        m_h->form->stations().fillSlot(1, "SMALL", "RLY1,");
        m_h->form->refreshList();
        QListView* list = m_h->list();
        // A QPicture stores the paint commands themselves, so its size grows with the text handed
        // to the painter, even where that text would be clipped away.
        const auto recorded = [list](int row) {
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.rect = QRect(0, 0, 600, list->fontMetrics().height() + 4);
            option.widget = list;
            QPicture picture;
            QPainter painter(&picture);
            list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
            // Ends the recording, so that size() counts the finished picture.
            painter.end();
            return picture.size();
        };
        const auto big = recorded(0);
        const auto small = recorded(1);
        qInfo("painting recorded %lld bytes for the 4 MB row, %lld for a short one",
            static_cast<long long>(big), static_cast<long long>(small));
        QVERIFY2(big < 64 * 1024, qPrintable(QString::number(big)));
        // Measuring the row has to cope with the huge text as well and still give a usable height.
        QVERIFY(list->itemDelegate()
                    ->sizeHint(QStyleOptionViewItem(), list->model()->index(0, 0))
                    .height()
            > 0);
        // The tip says how much more there is instead of holding it all.
        const QString tip = list->model()->index(0, 0).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.size() < 8192 && tip.endsWith(QLatin1String("more bytes)")),
            qPrintable(tip.right(40)));
        // The list itself keeps every byte.
        QCOMPARE(m_h->rows()[0].size(), 13 + relays.size());
    }

private:
    // Raises a beacon whose path yields the relay list "RLY1,": RLY1 carries the "*" of a relay
    // that was used, while WIDE2-1 has none and is left out.
    void beacon(const char* callsign)
    {
        m_h->host->raiseBeacon(callsign, std::string(callsign) + ">APRS,RLY1*,WIDE2-1:");
    }
    // Selects the way a program does, without mouse or keyboard. Rows exist only after a refresh,
    // so call refreshList() first.
    void select(int row) { m_h->list()->setCurrentIndex(m_h->list()->model()->index(row, 0)); }
    bool buttonsEnabled() const
    {
        return m_h->child<QPushButton>("Command1")->isEnabled()
            && m_h->child<QPushButton>("Command2")->isEnabled()
            && m_h->child<QPushButton>("Command3")->isEnabled();
    }
    // Not the opposite of buttonsEnabled(): when only some buttons are on, both return false, so a
    // half-updated form fails either check.
    bool noButtonEnabled() const
    {
        return !m_h->child<QPushButton>("Command1")->isEnabled()
            && !m_h->child<QPushButton>("Command2")->isEnabled()
            && !m_h->child<QPushButton>("Command3")->isEnabled();
    }

    std::unique_ptr<FormHarness> m_h;
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots as tests.
// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(StationListViewTest)
#include "StationListViewTest.moc"
