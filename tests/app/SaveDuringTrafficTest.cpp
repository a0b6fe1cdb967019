// A busy live feed while the window saves its list again and again: every beacon heard reaches
// the table, none is lost to a save, and the saved file holds every station.
#include "app/Form1.h"
#include "positions/PositionDatabase.h"
#include "standin/StandinHost.h"

#include "tests/support/FileContent.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace relaywatch;

namespace {

// A live feed that hears a burst of packets on every timer tick, as a busy APRS-IS server gives.
class BusyFeed final : public Feed {
public:
    BusyFeed(FeedListener& listener, int total, int perTick)
        : Feed(listener)
        , m_total(total)
        , m_perTick(perTick)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The last burst stops at the total, so no number past it is sent. The count goes up
            // only after the listener returns, so the first station is BUSY0 and the last is one
            // below the total.
            for (int i = 0; i < m_perTick && heard < m_total; ++i, ++heard)
                this->listener().packetHeard(*this,
                    { "BUSY" + std::to_string(heard) + ">APRS,RLY1*,qAR,GATE9:>busy",
                        HeardPacket::Path::Internet, 1 });
            if (heard == m_total)
                m_timer.stop();
        });
    }
    QString name() const override { return QStringLiteral("busy"); }
    QString stateText() const override { return QStringLiteral("busy"); }
    void start() override { m_timer.start(); }

    int heard = 0;

private:
    const int m_total;
    const int m_perTick;
    QTimer m_timer;
};

} // namespace

class SaveDuringTrafficTest : public QObject {
    Q_OBJECT

private slots:
    void noBeaconIsLostToASave()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PositionDatabase positions(folder.path().toStdString());
        // At 150 packets a tick this takes 20 ticks of the feed's timer, which leaves room for
        // several saves in between.
        const int total = 3000; // as many stations as the table holds, nearly
        StandinHost* host = nullptr;
        BusyFeed* feed = nullptr;
        Form1Setup setup;
        // Both raw pointers are taken before the unique_ptrs are handed on, since the test still
        // has to watch the feed and the host afterwards.
        setup.createHost = [&]() -> std::unique_ptr<HostApplication> {
            auto created = std::make_unique<StandinHost>(StandinOptions {});
            auto busy = std::make_unique<BusyFeed>(*created, total, 150);
            feed = busy.get();
            created->addFeed(std::move(busy));
            host = created.get();
            return created;
        };
        setup.positions = &positions;
        setup.registerAddon
            = [](const std::string&, std::string*) { return RegistrationOutcome::NoHostFolder; };
        setup.folder = folder.path();
        // Answers at once, so no message box can hold up the event loop that drives both timers.
        setup.messageBox = [](const MessageBoxRequest&) { return QMessageBox::Ok; };
        Form1Start start = Form1::create(std::move(setup));
        QVERIFY2(start.form, qPrintable(start.error));
        Form1& form = *start.form;

        int saves = 0;
        QTimer saver;
        saver.setInterval(2);
        // A failed check in here leaves only the lambda, before the count goes up.
        connect(&saver, &QTimer::timeout, [&] {
            form.refreshList();
            QVERIFY(form.saveList());
            ++saves;
        });
        saver.start();
        // The wait runs the event loop, so feed and saver take turns. The feed being done is not
        // enough: beacons may still be waiting in the host.
        QTRY_VERIFY_WITH_TIMEOUT(feed->heard == total && host->waitingBeacons() == 0, 60000);
        saver.stop();

        QVERIFY(saves >= 2);
        QCOMPARE(host->droppedBeacons(), std::uint64_t { 0 });
        QCOMPARE(host->deliveredBeacons(), std::uint64_t(total));
        QCOMPARE(form.stations().usedCount(), total);
        // The last timed save may have come before the last beacons, so the full list is saved
        // once more before the file is read.
        form.refreshList();
        QVERIFY(form.saveList());
        const QByteArray saved = fileContent(QDir(folder.path()).filePath("rwatch.lst"));
        QCOMPARE(saved.count("\r\n"), total);
        // Callsigns are padded to 12 columns: BUSY0 gets seven spaces, BUSY2999 four. The first
        // and last stations stand for both ends of the run.
        QVERIFY(saved.contains("BUSY0       \tRLY1,GATE9:,\r\n"));
        QVERIFY(saved.contains("BUSY2999    \tRLY1,GATE9:,\r\n"));
    }
};

QTEST_MAIN(SaveDuringTrafficTest)
#include "SaveDuringTrafficTest.moc"
