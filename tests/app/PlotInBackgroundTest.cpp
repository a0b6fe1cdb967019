// A plot whose lookups must first read large position files: the window stays free while they
// run on a worker thread, and the host gets the plot's calls afterwards, in the order asked.
#include "tests/app/FormHarness.h"

#include "app/RelayDetailsModel.h"
#include "app/StationDetailsDialog.h"
#include "positions/PositionDatabase.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <condition_variable>
#include <mutex>

using namespace relaywatch;

namespace {

// Positions whose lookups wait until the test opens the gate, with files still to read.
class GatedPositions : public PositionSearch {
public:
    explicit GatedPositions(FakePositions& inner)
        : m_inner(inner)
    {
    }

    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    void searchDatabase(std::string& lat, std::string& lon, const std::string& wantedCallsign,
        double& decimalLat, double& decimalLon) override
    {
        std::unique_lock lock(m_mutex);
        // Bounded: a test that forgets to open the gate fails instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
        m_inner.searchDatabase(lat, lon, wantedCallsign, decimalLat, decimalLon);
    }

    std::uint64_t bytesToRead() override { return 100 << 20; }

private:
    FakePositions& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

const CallLog kTest1Plot {
    "ClearDrawing 5",
    "DrawText TEST1 (-75,3150) 65280 '' 0 0000",
    "DrawLine (-75,3150)-(-120,3060) 65280 0",
    "DrawText RLY1 (-120,3060) 255 'ARIAL' 12 1000",
};

const CallLog kOtherPlot { "ClearDrawing 5", "DrawText OTHER (1200,600) 65280 '' 0 0000" };

CallLog joined(std::initializer_list<CallLog> parts)
{
    CallLog all;
    for (const CallLog& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

class PlotInBackgroundTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_h = std::make_unique<FormHarness>();
        m_h->positions.add("TEST1", 52.5, -1.25);
        m_h->positions.add("RLY1", 51.0, -2.0);
        m_h->positions.add("OTHER", 10.0, 20.0);
    }
    void cleanup() { m_h.reset(); }

    void theHostGetsEveryPlotInTheOrderAsked()
    {
        GatedPositions gated(m_h->positions);
        Form1Setup setup = m_h->setup();
        setup.positions = &gated;
        QVERIFY(m_h->start(std::move(setup)));
        fill();

        select(1); // TEST1
        m_h->child<QPushButton>("Command1")->click();
        // The map is shown at once; the plot waits for its lookups, and the window goes on.
        QCOMPARE(calls(m_h->takeCalls()), calls({ "ShowMap" }));
        QVERIFY(m_h->form->plotPending());
        QCOMPARE(m_h->caption("Home"), QStringLiteral("Station"));
        m_h->host->raiseMapRedrawn();
        select(0); // OTHER
        m_h->child<QPushButton>("Command1")->click();
        QVERIFY(m_h->takeCalls().empty());

        gated.open();
        // TEST1 as asked first; the map event and the second click then see OTHER selected.
        const CallLog expected = joined({ kTest1Plot, kOtherPlot, { "ShowMap" }, kOtherPlot });
        CallLog seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            (seen = joined({ seen, m_h->takeCalls() }), seen.size() >= expected.size()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->form->plotPending(), 20000);
        seen = joined({ seen, m_h->takeCalls() });
        QCOMPARE(calls(seen), calls(expected));
        QCOMPARE(m_h->caption("Home"), QStringLiteral("OTHER"));
    }

    // The host closing while a plot waits for its lookups: nothing is drawn on its map after.
    void noPlotIsDrawnAfterTheWindowUnloaded()
    {
        GatedPositions gated(m_h->positions);
        Form1Setup setup = m_h->setup();
        setup.positions = &gated;
        QVERIFY(m_h->start(std::move(setup)));
        fill();
        select(1);
        m_h->child<QPushButton>("Command1")->click();
        m_h->host->raiseMapRedrawn();
        QVERIFY(m_h->form->plotPending());
        m_h->host->raiseClosing();
        gated.open();
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->form->plotPending(), 20000);
        QCoreApplication::processEvents();
        for (const std::string& call : m_h->takeCalls())
            QVERIFY2(call.rfind("Draw", 0) != 0 && call.rfind("Clear", 0) != 0, call.c_str());
    }

    // Details asked for while a plot's lookups run: the position search serves one lookup at a
    // time, so the dialog opens once they are done, with the distance the files give.
    void detailsOpenOnceTheBackgroundLookupsAreDone()
    {
        GatedPositions gated(m_h->positions);
        Form1Setup setup = m_h->setup();
        setup.positions = &gated;
        QVERIFY(m_h->start(std::move(setup)));
        fill();
        m_h->host->raiseBeacon("TEST1", "TEST1>APRS,RLY1* Port=1");
        select(1);
        m_h->child<QPushButton>("Command1")->click();
        QVERIFY(m_h->form->plotPending());
        m_h->form->showDetails("TEST1       \tRLY1,");
        QCoreApplication::processEvents();
        QVERIFY(!m_h->form->findChild<StationDetailsDialog*>());

        gated.open();
        QTRY_VERIFY_WITH_TIMEOUT(m_h->form->findChild<StationDetailsDialog*>(), 20000);
        QVERIFY(!m_h->form->plotPending());
        auto* dialog = m_h->form->findChild<StationDetailsDialog*>();
        const QAbstractItemModel* model = dialog->table()->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, RelayDetailsModel::Distance).data().toString(),
            QStringLiteral("174.6"));
    }

    // With real position files: the plot drawn after lookups on the worker thread is the one
    // the lookup gives on the window's thread.
    void theLaterPlotIsTheOneTheFilesGive()
    {
        m_h->writeFile("STNPOS.OUT",
            "1|TEST1|x|x|5230.00N|00115.00W|x|x|x|x\r\n"
            "\"1|RLY1|x|x|5100.00N|00200.00W|x|x|x|x\"\r\n"
            "1|GATE9|x|x|5000.00N|00030.00E|x|x|x|x\r\n");
        PositionDatabase files(m_h->folder.path().toStdString());
        Form1Setup setup = m_h->setup();
        setup.positions = &files;
        setup.backgroundLookupBytes = 0; // every read of a changed file runs on the worker
        QVERIFY(m_h->start(std::move(setup)));
        m_h->form->stations().fillSlot(0, "TEST1", "RLY1,GATE9:,XYZ,");
        m_h->form->refreshList();
        m_h->takeCalls();

        select(0);
        m_h->host->raiseMapRedrawn();
        QVERIFY(m_h->form->plotPending());
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->form->plotPending(), 20000);
        const CallLog later = m_h->takeCalls();

        // The files are read now: the same plot is drawn at once.
        m_h->host->raiseMapRedrawn();
        QVERIFY(!m_h->form->plotPending());
        QCOMPARE(calls(m_h->takeCalls()), calls(later));
        QCOMPARE(later.size(), std::size_t { 6 });
        QCOMPARE(m_h->caption("status"), QStringLiteral("Position(s) Not found: XYZ "));
    }

private:
    void fill()
    {
        m_h->form->stations().fillSlot(0, "TEST1", "RLY1,");
        m_h->form->stations().fillSlot(1, "OTHER", "");
        m_h->form->refreshList();
        m_h->takeCalls();
    }
    void select(int row) { m_h->list()->setCurrentIndex(m_h->list()->model()->index(row, 0)); }

    std::unique_ptr<FormHarness> m_h;
};

QTEST_MAIN(PlotInBackgroundTest)
#include "PlotInBackgroundTest.moc"
