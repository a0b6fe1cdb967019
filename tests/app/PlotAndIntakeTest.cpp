// What reaches the host's map from the window, and what the window does with a beacon.
#include "tests/app/FormHarness.h"

#include <QCheckBox>
#include <QPushButton>

using namespace relaywatch;

namespace {

// TEST1 plotted with a digipeater, an IGate and a relay without a position.
const CallLog kPlotWithDigiIGateAndMissingRelay {
    "ClearDrawing 5",
    "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
    "DrawLine (-75,3150)-(-120,3060) 65280 0",
    "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
    "DrawLine (-75,3150)-(30,3000) 65280 0",
    "DrawText GATE9: (30,3000) 65535 'ARIAL' 12 1000",
};

// Expected calls with one more in front. rest is a copy, so the shared constant passed in is not
// changed.
CallLog after(const std::string& first, CallLog rest)
{
    rest.insert(rest.begin(), first);
    return rest;
}

} // namespace

class PlotAndIntakeTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so that selection, captions, slots and recorded calls start afresh.
    void init()
    {
        m_h = std::make_unique<FormHarness>();
        // Given as latitude and longitude in degrees, but plotted as longitude and latitude in
        // minutes: 52.5 and -1.25 appear in the expected calls as (-75,3150).
        m_h->positions.add("TEST1", 52.5, -1.25);
        m_h->positions.add("RLY1", 51.0, -2.0);
        m_h->positions.add("GATE9", 50.0, 0.5);
        m_h->positions.add("OTHER", 10.0, 20.0);
        QVERIFY(m_h->start());
        // XYZ was given no position above, so it ends up in the "Not found" status instead of on
        // the map. The colon belongs to the relay's name in the list and is also drawn, but GATE9
        // is looked up without it.
        m_h->form->stations().fillSlot(0, "TEST1", "RLY1,GATE9:,XYZ,");
        m_h->form->stations().fillSlot(1, "OTHER", "");
        // The rows do not follow the slots: OTHER from slot 1 is row 0 and TEST1 from slot 0 is
        // row 1.
        m_h->form->refreshList();
        // Drops the calls made while starting, so a test sees only those it caused.
        m_h->takeCalls();
    }
    void cleanup() { m_h.reset(); }

    void displayShowsTheMapThenPlots()
    {
        select(1); // TEST1
        m_h->child<QPushButton>("Command1")->click();
        QCOMPARE(
            calls(m_h->takeCalls()), calls(after("ShowMap", kPlotWithDigiIGateAndMissingRelay)));
        QCOMPARE(m_h->caption("status"), QStringLiteral("Position(s) Not found: XYZ "));
        QCOMPARE(m_h->caption("Home"), QStringLiteral("TEST1"));
        QCOMPARE(m_h->caption("digied"), QStringLiteral("Used 2 Digi(s)"));
        QCOMPARE(m_h->caption("IGated"), QStringLiteral("Used 1 IGate(s)"));
    }

    void doubleClickShowsTheMapThenPlots()
    {
        // The window must be on screen before mouse events sent to its handle can reach the list.
        m_h->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));
        QListView* list = m_h->list();
        // Through the window, so the press that starts the double-click selects the row.
        const QPoint onRow = list->visualRect(list->model()->index(1, 0)).center();
        // visualRect gives viewport coordinates while the event goes to the window, hence the
        // mapping.
        QTest::mouseDClick(m_h->form->windowHandle(), Qt::LeftButton, {},
            list->viewport()->mapTo(m_h->form.get(), onRow));
        // Nothing called select() here, so the row was chosen by the double-click itself.
        QCOMPARE(m_h->form->selectedRow(), 1);
        QCOMPARE(
            calls(m_h->takeCalls()), calls(after("ShowMap", kPlotWithDigiIGateAndMissingRelay)));
    }

    void mapEventsReplotWithoutShowingTheMap()
    {
        select(1);
        // Both events give the plot alone, without ShowMap in front, unlike the button.
        m_h->host->raiseMapRedrawn();
        QCOMPARE(calls(m_h->takeCalls()), calls(kPlotWithDigiIGateAndMissingRelay));
        m_h->host->raiseMapHasChanged();
        QCOMPARE(calls(m_h->takeCalls()), calls(kPlotWithDigiIGateAndMissingRelay));
        // The same counts on every plot.
        QCOMPARE(m_h->caption("digied"), QStringLiteral("Used 2 Digi(s)"));

        // A station without relays must also replace what TEST1 left behind: the missing XYZ and
        // both counts.
        select(0); // OTHER, no relays
        m_h->host->raiseMapHasChanged();
        QCOMPARE(calls(m_h->takeCalls()),
            calls({ "ClearDrawing 5", "DrawText OTHER (1200,600) 65280 '' 0 0000" }));
        QCOMPARE(m_h->caption("status"), QStringLiteral("Position(s) Not found: "));
        QCOMPARE(m_h->caption("Home"), QStringLiteral("OTHER"));
        QCOMPARE(m_h->caption("digied"), QStringLiteral("Used 0 Digi(s)"));
        QCOMPARE(m_h->caption("IGated"), QStringLiteral("Used 0 IGate(s)"));
    }

    void withoutSelectionNothingIsPlotted()
    {
        // A marker text: if it is still there at the end, no plot has written a status.
        m_h->form->setStatus("before");
        m_h->host->raiseMapRedrawn();
        m_h->host->raiseMapHasChanged();
        m_h->form->plotSelectedStation();
        QVERIFY(m_h->takeCalls().empty());
        // Not even a position is looked up, so the selection is checked before the search starts.
        QVERIFY(m_h->positions.lookups.empty());
        QCOMPARE(m_h->caption("status"), QStringLiteral("before"));
        QCOMPARE(m_h->caption("Home"), QStringLiteral("Station"));
        QCOMPARE(m_h->caption("digied"), QStringLiteral("Digied"));
        QCOMPARE(m_h->caption("IGated"), QStringLiteral("IGated"));
    }

    void aBeaconIsReadAndRecorded()
    {
        m_h->host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*,WIDE2-1,qAR,GATE9:");
        // The host's calls for one beacon, in order; nothing is drawn on the map for it.
        QCOMPARE(calls(m_h->takeCalls()), calls({ "Admit", "Header", "Callsign" }));
        // The call is padded to 12 characters, and the asterisk after RLY1 is gone from the
        // recorded header. The excluded line further down keeps its asterisk.
        QCOMPARE(m_h->caption("status"),
            QStringLiteral("Added TEST2       TEST2>APRS,RLY1,WIDE2-1,qAR,GATE9:"));
        const std::int16_t slot = m_h->form->stations().findStation("TEST2");
        QVERIFY(slot >= 0);
        // Only real relays are stored, each followed by a comma: the destination APRS, the alias
        // WIDE2-1 and the construct qAR are left out.
        QCOMPARE(m_h->form->stations().slot(slot).relays, std::string("RLY1,GATE9:,"));

        m_h->host->raiseBeacon("TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:");
        QCOMPARE(m_h->caption("status"),
            QStringLiteral("Excluded TEST3       TEST3>APRS,TCPIP*,qAC,GATE5:"));
        // -1 means not found: an excluded beacon takes no slot.
        QCOMPARE(m_h->form->stations().findStation("TEST3"), std::int16_t(-1));

        // The same beacon is recorded when the last argument is 1, so the exclusion depends on
        // that value and not on the header alone.
        m_h->host->raiseBeacon("TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:", 1);
        QVERIFY(m_h->form->stations().findStation("TEST3") >= 0);
    }

    void logSwitchIsReadAtEveryLine()
    {
        auto* logSwitch = m_h->child<QCheckBox>("Check1");
        m_h->host->raiseBeacon("TEST2", "TEST2>APRS,RLY1*:");
        // With the box unchecked the log is not even created.
        QVERIFY(!QFile::exists(m_h->path("rwatch.log")));

        logSwitch->setChecked(true);
        // Excluded beacons are logged as well as added ones; TEST2 before and TEST5 after the
        // switch must be missing.
        m_h->host->raiseBeacon("TEST3", "TEST3>APRS,TCPIP*,qAC,GATE5:");
        m_h->host->raiseBeacon("TEST4", "TEST4>APRS,RLY1*:");
        logSwitch->setChecked(false);
        m_h->host->raiseBeacon("TEST5", "TEST5>APRS,RLY1*:");

        const QList<QByteArray> lines = m_h->readFile("rwatch.log").split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest
        // The lines end in CR LF, so splitting at the line feed leaves the carriage return at the
        // end.
        QVERIFY2(lines[0].endsWith("|Excluded|TEST3|TEST3>APRS,TCPIP*,qAC,GATE5:|\r"), lines[0]);
        QVERIFY2(lines[1].endsWith("|Added|TEST4|TEST4>APRS,RLY1:|\r"), lines[1]);
        // A fixed time can only match because the harness supplies the clock; it is written as
        // day, month, year.
        QVERIFY2(lines[0].startsWith("22.12.2026 12:00:05|"), lines[0]);
    }

private:
    // Takes a list row, not a station slot.
    void select(int row) { m_h->list()->setCurrentIndex(m_h->list()->model()->index(row, 0)); }

    std::unique_ptr<FormHarness> m_h;
};

// These tests need real widgets, so a full GUI application is created.
QTEST_MAIN(PlotAndIntakeTest)
#include "PlotAndIntakeTest.moc"
