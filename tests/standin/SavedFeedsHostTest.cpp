// The stand-in host with the feeds saved by its Feeds dialog: started from the settings, changed
// from the dialog while running, left alone when the command line names feeds, and the dialog
// offered once on a first start. Servers of the test's own on loopback; settings of its own.
#include "tests/support/IsolatedHome.h"
#include "tests/support/LoopbackServer.h"

#include "map/StandinMap.h"
#include "standin/FeedSettings.h"
#include "standin/FeedsDialog.h"
#include "standin/StandinHost.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <string>
#include <vector>

using namespace relaywatch;

namespace {

// Keeps the call signs of delivered beacons in order of arrival. A beacon gets here once the sink
// is connected and BeaconNotify(true) was called; until then the host holds it.
class BeaconSink : public HostApplicationEvents {
public:
    void NotifyBeaconData(HostStation& cStn) override { beacons.push_back(cStn.Callsign()); }
    void UIView32IsClosing() override { }

    std::vector<std::string> beacons;
};

// Leaves the kind at its default, which is the APRS-IS one; kissEntry has to set its kind. The
// call and filter given here come back in the login line and the state texts that the tests
// compare.
FeedEntry aprsIsEntry(quint16 port, const QString& passcodeFile = {})
{
    FeedEntry entry;
    entry.address = QStringLiteral("127.0.0.1:%1").arg(port);
    entry.call = QStringLiteral("N0CALL-7");
    entry.filter = QStringLiteral("r/51.5/-0.1/100");
    entry.passcodeFile = passcodeFile;
    return entry;
}

FeedEntry kissEntry(quint16 port)
{
    FeedEntry entry;
    entry.kind = FeedEntry::Kind::KissTcp;
    entry.address = QStringLiteral("127.0.0.1:%1").arg(port);
    return entry;
}

// Writes to the same settings the host reads at its start, so a test has to save before it creates
// the host.
void save(const QList<FeedEntry>& entries)
{
    saveFeedEntries(*StandinHost::settings(), entries);
}

// savedFeeds decides whether the host starts what the settings hold; live carries the feeds that a
// command line would name. Tests of the command line pass false together with their own live
// feeds.
std::unique_ptr<StandinHost> hostWithSavedFeeds(bool savedFeeds, const LiveFeedOptions& live = {})
{
    StandinOptions options;
    options.savedFeeds = savedFeeds;
    options.live = live;
    return createStandinHost(options);
}

// Opens the Feeds dialog as a user does, from the host window's menu.
FeedsDialog* openFromMenu(StandinHost& host)
{
    host.mapWindow().findChild<QAction*>(QStringLiteral("feedsAction"))->trigger();
    // A dialog closed earlier may still be a child of the window, so the open one is told by its
    // visibility and not by being the first found.
    for (FeedsDialog* dialog : host.mapWindow().findChildren<FeedsDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    // Ends the whole test program, so callers may use the result without checking it for null.
    qFatal("the Feeds dialog did not open");
}

void clickOk(FeedsDialog& dialog)
{
    // A real click on the button, so the dialog takes the same path as with a user, including
    // whatever its OK handler saves.
    QTest::mouseClick(
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Unlike openFromMenu it opens nothing and returns null when no dialog shows, which is what the
// tests of the first start need to tell apart.
FeedsDialog* visibleDialog(StandinHost& host)
{
    for (FeedsDialog* dialog : host.mapWindow().findChildren<FeedsDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase once, then init before each test, so every test begins with empty
// settings but shares the one home folder and the passcode file in it.
class SavedFeedsHostTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to exist before init() first touches the settings, and stays until cleanupTestCase
        // so that the passcode file can be read in all tests.
        m_home = std::make_unique<IsolatedHome>();
        QFile passcode(m_home->path("passcode"));
        QVERIFY(passcode.open(QIODevice::WriteOnly));
        // The file ends in a line break, yet the login line expected below reads "pass 23456
        // vers": the break must not get into the login.
        passcode.write("23456\n");
    }
    void init() { StandinHost::settings()->clear(); }
    void cleanupTestCase() { m_home.reset(); }

    void savedFeedsStartAndFollowTheDialog()
    {
        LoopbackServer first;
        LoopbackServer second;
        LoopbackServer tnc;
        QVERIFY(first.listen() && second.listen() && tnc.listen());
        // The order counts: row 0 of the dialog's list is the APRS-IS server and row 1 the TNC,
        // and the steps below pick their rows by these numbers.
        save({ aprsIsEntry(first.port(), m_home->path("passcode")), kissEntry(tnc.port()) });
        std::unique_ptr<StandinHost> host = hostWithSavedFeeds(true);
        BeaconSink sink;
        host->connectEvents(&sink);

        // Compares the complete login, so a wrong call, passcode or filter and any extra bytes all
        // show.
        QTRY_COMPARE_WITH_TIMEOUT(first.received(0),
            QByteArray("user N0CALL-7 pass 23456 vers Relaywatch 1.0.0 filter r/51.5/-0.1/100\r\n"),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(host->mapWindow().feedStates().contains(QStringLiteral(
                                     "APRS-IS 127.0.0.1:%1: connected to 127.0.0.1:%1 as "
                                     "N0CALL-7 (passcode: from file)")
                                                                             .arg(first.port())),
            10000);
        // Heard while the add-on does not take beacons yet: it waits.
        QVERIFY(first.send("TEST1>APRS,qAR,GATE1:>one\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(host->waitingBeacons(), std::size_t(1), 10000);

        // The user replaces the first server by the second; the TNC stays.
        FeedsDialog* dialog = openFromMenu(*host);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("feedList"));
        QCOMPARE(list->count(), 2);
        // Selecting the row loads that feed into the edit fields; the address typed next then
        // belongs to the first server.
        list->setCurrentRow(0);
        QLineEdit* server = dialog->findChild<QLineEdit*>(QStringLiteral("server"));
        // With the old address selected, the typed text replaces it instead of being added to it.
        server->selectAll();
        QTest::keyClicks(server, QStringLiteral("127.0.0.1:%1").arg(second.port()));
        clickOk(*dialog);
        QVERIFY(!dialog->isVisible());

        // Both changes happen from the event loop after OK, so they are waited for rather than
        // checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(!first.newestConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(second.newestConnected(), 10000);
        // The TNC, left as it was, was not disturbed.
        QVERIFY(tnc.newestConnected());
        QTRY_VERIFY_WITH_TIMEOUT(
            host->mapWindow().feedStates().contains(
                QStringLiteral("APRS-IS 127.0.0.1:%1: connected").arg(second.port())),
            10000);
        QVERIFY2(!host->mapWindow().feedStates().contains(
                     QStringLiteral("127.0.0.1:%1").arg(first.port())),
            qPrintable(host->mapWindow().feedStates()));
        // What the first heard is not lost with it.
        host->BeaconNotify(true);
        // TEST1 came from a server that is no longer a feed. It was already waiting in the host,
        // so removing the feed must not take it away.
        QTRY_COMPARE_WITH_TIMEOUT(sink.beacons, std::vector<std::string> { "TEST1" }, 10000);
        QVERIFY(second.send("TEST2>APRS,qAR,GATE1:>two\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(
            sink.beacons, (std::vector<std::string> { "TEST1", "TEST2" }), 10000);
        // Gives a mistaken reconnect time to show; the counts after it then prove that neither the
        // replaced server nor the TNC was connected to a second time.
        QTest::qWait(100);
        QCOMPARE(first.connections(), qsizetype(1));
        QCOMPARE(tnc.connections(), qsizetype(1));

        // Disabled, the TNC stops; the server goes on.
        dialog = openFromMenu(*host);
        // Row 1 is still the TNC, because the first server was changed in place and not removed
        // and added again.
        dialog->findChild<QListWidget*>(QStringLiteral("feedList"))
            ->item(1)
            ->setCheckState(Qt::Unchecked);
        clickOk(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!tnc.newestConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !host->mapWindow().feedStates().contains(QStringLiteral("KISS")), 10000);
        QVERIFY(second.newestConnected());
        // Still one connection in all: applying the dialog leaves a feed whose entry did not
        // change connected, rather than restarting it.
        QCOMPARE(second.connections(), qsizetype(1));
    }

    void commandLineFeedsLeaveTheSavedOnesAlone()
    {
        LoopbackServer saved;
        LoopbackServer given;
        QVERIFY(saved.listen() && given.listen());
        // This entry must stay unused while the host runs; its server listens merely to count
        // connections that should not come.
        save({ kissEntry(saved.port()) });
        LiveFeedOptions live;
        live.kissServers.push_back({ "127.0.0.1", given.port() });
        std::unique_ptr<StandinHost> host = hostWithSavedFeeds(false, live);
        QTRY_VERIFY_WITH_TIMEOUT(given.newestConnected(), 10000);

        // The dialog edits the saved feeds for the next start, and says so.
        FeedsDialog* dialog = openFromMenu(*host);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("note"))
                    ->text()
                    .contains(QStringLiteral("next start")));
        QTest::mouseClick(
            dialog->findChild<QPushButton*>(QStringLiteral("addKiss")), Qt::LeftButton);
        clickOk(*dialog);
        // That nothing connects cannot be polled for, so the test waits a fixed time before it
        // looks at the counts.
        QTest::qWait(300);
        QCOMPARE(saved.connections(), qsizetype(0));
        QCOMPARE(given.connections(), qsizetype(1));
        const QList<FeedEntry> entries = loadFeedEntries(*StandinHost::settings());
        QCOMPARE(entries.size(), 2);
        // The entry saved before the dialog was opened has to come back unchanged, with the new
        // one behind it.
        QCOMPARE(entries[0], kissEntry(saved.port()));
        QCOMPARE(entries[1].address, QStringLiteral("127.0.0.1:8001"));
    }

    void theDialogIsOfferedOnTheFirstStartOnly()
    {
        std::unique_ptr<StandinHost> host = hostWithSavedFeeds(true);
        host->showAtStart();
        QVERIFY(host->mapWindow().isVisible());
        // The window says what to do while nothing is heard.
        QCOMPARE(host->mapWindow().feedStates(),
            QStringLiteral(
                "No feed: Settings > Feeds... sets up an APRS-IS server or a TNC to listen to."));
        FeedsDialog* dialog = visibleDialog(*host);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("note"))
                    ->text()
                    .contains(QStringLiteral("hears nothing yet")));
        // Closing the dialog without saving counts as an answer too: the next start must not offer
        // it again although no feed was set up.
        dialog->reject();
        // The first host goes before the next is made, so the second start depends on nothing but
        // the settings left behind.
        host.reset();

        // Declined once, it is not pressed on the user again; the menu still has it.
        host = hostWithSavedFeeds(true);
        host->showAtStart();
        QVERIFY(host->mapWindow().isVisible());
        QVERIFY(!visibleDialog(*host));
        host.reset();

        // A run with feeds on the command line does not offer it even on a first start.
        StandinHost::settings()->clear();
        LiveFeedOptions live;
        // Nothing needs to listen on this port, as the test looks at the dialog and not at a
        // connection.
        live.kissServers.push_back({ "127.0.0.1", 9 });
        host = hostWithSavedFeeds(false, live);
        host->showAtStart();
        QVERIFY(!visibleDialog(*host));
    }

    void aSavedFeedThatNoLongerPassesIsNamedAndTheOthersStart()
    {
        LoopbackServer tnc;
        QVERIFY(tnc.listen());
        // No file called "gone" is created, so reading the passcode fails and the first feed is
        // refused. The TNC behind it in the list must start all the same.
        save({ aprsIsEntry(14580, m_home->path("gone")), kissEntry(tnc.port()) });
        std::unique_ptr<StandinHost> host = hostWithSavedFeeds(true);
        QTRY_VERIFY_WITH_TIMEOUT(tnc.newestConnected(), 10000);
        // The message carries the feed's full description and the path of the file, so a user with
        // several saved feeds can tell which one to mend.
        QTRY_VERIFY_WITH_TIMEOUT(
            host->mapWindow().feedStates().contains(
                QStringLiteral("saved feed APRS-IS 127.0.0.1:14580 as N0CALL-7, filter "
                               "r/51.5/-0.1/100, passcode from file not started: cannot "
                               "read passcode file %1")
                    .arg(m_home->path("gone"))),
            10000);
    }

    void theFilteredPortWithoutAFilterIsWarnedInTheWindow()
    {
        FeedEntry entry = aprsIsEntry(14580);
        // An entry without a filter is still started; it is the window that has to tell the user
        // why so little will be heard.
        entry.filter.clear();
        save({ entry });
        std::unique_ptr<StandinHost> host = hostWithSavedFeeds(true);
        QTRY_VERIFY_WITH_TIMEOUT(host->mapWindow().feedStates().contains(QStringLiteral(
                                     "APRS-IS 127.0.0.1:14580: no filter: port "
                                     "14580 sends nothing but messages to N0CALL-7")),
            10000);
        // The warning stands in the window once, even though the state text may have been rebuilt
        // by the time it is read.
        QCOMPARE(host->mapWindow().feedStates().count(QStringLiteral("no filter")), 1);
    }

private:
    std::unique_ptr<IsolatedHome> m_home;
};

QTEST_MAIN(SavedFeedsHostTest)
#include "SavedFeedsHostTest.moc"
