// The station list file: loading at start-up, saving at shut-down, and what goes wrong.
#include "tests/app/FileConditions.h"
#include "tests/app/FormHarness.h"
#include "tests/app/StderrCapture.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

#include <QTimer>
#include <QTimerEvent>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace relaywatch;

namespace {

// 3001 is the number of slots, 0 to 3000. The whole line is kept here so that tests can check the
// exact output, including its line end.
const char* kTableFull
    = "rwatch: station table full: 3001 stations; new stations are not recorded\n";

// Lines of standard error that contain text.
int linesWith(const std::string& err, const std::string& text)
{
    int count = 0;
    std::size_t start = 0;
    while (start < err.size()) {
        auto end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        if (err.substr(start, end - start).find(text) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

// A Unix socket bound at path, closed (its name stays) when this ends.
class SocketFile {
public:
    // Failure is not thrown but kept for bound(), which the caller has to check: no descriptor, a
    // path too long for the address, or a refused bind all leave it false.
    explicit SocketFile(const QString& path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Strictly less, so that at least one zero byte of the cleared address remains after the
        // name as its terminator.
        m_bound = m_fd >= 0 && static_cast<std::size_t>(name.size()) < sizeof address.sun_path;
        if (m_bound) {
            std::copy(name.begin(), name.end(), address.sun_path);
            m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~SocketFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool bound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

// Runs one period of Timer1 at once, without waiting. QTimer emits its timeout only for an event
// with its own id, so the timer has to be running. The slot is called directly, and whatever it
// saves is on disk when this returns.
void tick(FormHarness& h)
{
    auto* timer = h.child<QTimer>("Timer1");
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

} // namespace

// Each test builds its own FormHarness, puts rwatch.lst in its folder before start() and then
// compares the file's bytes, standard error, message boxes and exit status. Saves are set off in
// four ways: a tick, a direct saveList(), the user closing the form and the host closing.
// StderrCapture is created just before the step under test, so that texts can be compared whole.
class ListFileTest : public QObject {
    Q_OBJECT

private slots:
    void loadsAndSavesTheSameFile()
    {
        // The file is already in the form a save writes: sorted, callsigns padded to 12
        // characters, CR LF line ends. Only so can it come back unchanged. The 16-character
        // callsign must not be cut, the 12-character one gets no padding, and the 0xE9 byte has to
        // survive both ways.
        const QByteArray file = "A23456789012\t\r\n"
                                "ABCDEFGHIJKLMNOP\tRLY1,\r\n"
                                "TEST2       \t\r\n"
                                "TEST\xE9       \tRLY1,GATE9:,\r\n";
        FormHarness h;
        h.writeFile("rwatch.lst", file);
        QVERIFY(h.start());
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 4 Entries"));
        QCOMPARE(h.form->stations().slot(1).callsign, std::string("ABCDEFGHIJKLMNOP"));
        QCOMPARE(h.form->stations().slot(2).relays, std::string());
        QCOMPARE(h.form->stations().slot(3).relays, std::string("RLY1,GATE9:,"));
        h.form->close();
        QCOMPARE(h.readFile("rwatch.lst"), file);
        QCOMPARE(h.form->exitStatus(), 0);
    }

    void handEditedFilesLoad_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty") << QByteArray() << "Loaded 0 Entries" << QStringList();
        QTest::newRow("one line") << QByteArray("TEST1\tRLY1,\r\n") << "Loaded 1 Entries"
                                  << QStringList { "TEST1       \tRLY1," };
        // Spaces around both fields are trimmed, empty lines and lines of spaces are skipped, and
        // a line without a tab is a station without relays. The rows show sorted, so TEST1 comes
        // first although it is last in the file.
        QTest::newRow("LF, blank lines, no tab, spaces")
            << QByteArray("\n  TEST2  \t RLY2, \n\nTEST1\n   \n") << "Loaded 2 Entries"
            << QStringList { "TEST1       \t", "TEST2       \tRLY2," };
        QTest::newRow("further fields ignored")
            << QByteArray("TEST1\tRLY1,\tjunk\tmore\r\n") << "Loaded 1 Entries"
            << QStringList { "TEST1       \tRLY1," };
        // Loading does not merge: two equal lines fill two slots and count as two entries.
        QTest::newRow("duplicates stay")
            << QByteArray("TEST1\tRLY1,\r\nTEST1\tRLY1,\r\n") << "Loaded 2 Entries"
            << QStringList { "TEST1       \tRLY1,", "TEST1       \tRLY1," };
    }
    void handEditedFilesLoad()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, status);
        QFETCH(QStringList, rows);
        FormHarness h;
        h.writeFile("rwatch.lst", file);
        QVERIFY(h.start());
        QCOMPARE(h.caption("status"), status);
        QStringList shown;
        for (const auto& text : h.rows())
            shown << QString::fromStdString(text);
        QCOMPARE(shown, rows);
    }

    void noSlotBeyondTheTableIsFilled()
    {
        QByteArray file;
        // N0 to N3004 are 3005 lines. Slots 0 to 3000 take the first 3001, so N3000 is the last
        // one loaded and N3001 to N3004 are the four reported.
        for (int i = 0; i < 3005; ++i)
            file += "N" + QByteArray::number(i) + "\tRLY1,\r\n";
        FormHarness h;
        h.writeFile("rwatch.lst", file);
        StderrCapture stderrText;
        QVERIFY(h.start());
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 3001 Entries"));
        QCOMPARE(h.form->stations().usedCount(), 3001);
        QCOMPARE(h.form->stations().slot(3000).callsign, std::string("N3000"));
        QCOMPARE(h.rows().size(), std::size_t(3001));
        QCOMPARE(stderrText.text(),
            "rwatch: the station list " + h.path("rwatch.lst").toStdString()
                + " has 4 more station lines than the table's 3001 slots: they were not "
                  "loaded, and the next save drops them\n");

        // Full: the first new station that is dropped is told of, once.
        h.host->raiseBeacon("N0", "N0>APRS,RLY2*"); // known: merged
        QCOMPARE(h.form->stations().slot(0).relays, std::string("RLY1,RLY2,"));
        QCOMPARE(linesWith(stderrText.text(), "station table full"), 0);
        h.host->raiseBeacon("NEW1", "NEW1>APRS,RLY1*");
        h.host->raiseBeacon("NEW2", "NEW2>APRS,RLY1*");
        QCOMPARE(linesWith(stderrText.text(), "station table full"), 1);
        QVERIFY(stderrText.text().find(kTableFull) != std::string::npos);
        // A dropped station does not touch the status line either, which still shows the result of
        // loading.
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 3001 Entries"));
    }

    void aFullTableIsToldOfOncePerRun()
    {
        FormHarness h;
        QVERIFY(h.start());
        // Fills the table directly, so the notice cannot come from loading or from a beacon before
        // the capture starts.
        for (std::int16_t i = 0; i < StationTable::kSlotCount; ++i)
            h.form->stations().fillSlot(i, "S" + std::to_string(i), "");
        StderrCapture stderrText;
        h.host->raiseBeacon("EXCL1", "EXCL1>APRS,TCPIP*,qAC,GATE5:"); // excluded: not a loss
        QCOMPARE(stderrText.text(), std::string());
        h.host->raiseBeacon("NEW1", "NEW1>APRS,RLY1*");
        QCOMPARE(stderrText.text(), std::string(kTableFull));
        // Room again, and full again: still the one line.
        h.form->stations().deleteStation("S5");
        h.host->raiseBeacon("NEW2", "NEW2>APRS,RLY1*");
        h.host->raiseBeacon("NEW3", "NEW3>APRS,RLY1*");
        QCOMPARE(stderrText.text(), std::string(kTableFull));
        QVERIFY(h.form->stations().findStation("NEW2") >= 0);
    }

    void anUnreadableListIsKeptAndTheRunIsSavedBesideIt_data()
    {
        // The reasons are the system's own texts for opening a folder, opening a socket by its
        // name and opening a file without the right to read it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("a socket") << "socket"
                                  << "No such device or address";
        QTest::newRow("no read permission") << "mode000"
                                            << "Permission denied";
    }
    void anUnreadableListIsKeptAndTheRunIsSavedBesideIt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        FormHarness h;
        const QString list = h.path("rwatch.lst");
        std::unique_ptr<SocketFile> socket;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(h.folder.path()).mkdir(QStringLiteral("rwatch.lst")));
            h.writeFile("rwatch.lst/inside", "kept");
        } else if (kind == QLatin1String("socket")) {
            socket = std::make_unique<SocketFile>(list);
            QVERIFY(socket->bound());
        } else {
            // Permission bits do not stop root, so the case would load the list and prove nothing.
            // The effective user is the one that counts for file access.
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            h.writeFile("rwatch.lst", "OLD1\tRLY1,\r\n");
            // The owner may still write, so only reading fails.
            QVERIFY(QFile::setPermissions(list, QFileDevice::WriteOwner));
        }
        // lstat looks at the name itself. The inode and mode are compared again at the end:
        // replacing the list through a rename would change the inode, even if the new content were
        // the same.
        struct stat before { };
        QCOMPARE(::lstat(QFile::encodeName(list).constData(), &before), 0);

        StderrCapture stderrText;
        QVERIFY(h.start());
        // The suffix is the date and time of the run's start, 22 December 2026 at 12:00:05, which
        // the harness holds fixed.
        const QString aside = list + QStringLiteral(".unsaved-20261222-120005");
        QCOMPARE(h.form->savePath(), aside);
        QCOMPARE(stderrText.text(),
            "rwatch: cannot read the station list " + list.toStdString() + ": "
                + reason.toStdString() + "; starting with an empty list. " + list.toStdString()
                + " is left as it is; this run saves its stations to " + aside.toStdString()
                + "\n");
        QCOMPARE(h.form->stations().usedCount(), 0);
        QCOMPARE(h.caption("status"), QString());
        QVERIFY(!h.list()->isHidden());
        // The host's beacons are switched on even though loading failed, so the run records
        // stations as usual.
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");

        // Periodic saves and the one at exit go beside it.
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*");
        tick(h);
        QCOMPARE(h.readFile("rwatch.lst.unsaved-20261222-120005"),
            QByteArray("TEST1       \tRLY1,\r\n"));
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY2*");
        h.child<QAction>("menuFileExit")->trigger();
        // The save at exit replaces the earlier one in the same side file; it does not start
        // another with a new stamp.
        QCOMPARE(h.readFile("rwatch.lst.unsaved-20261222-120005"),
            QByteArray("TEST1       \tRLY1,\r\nTEST2       \tRLY2,\r\n"));
        QVERIFY2(stderrText.text().find(" could not be read at start-up and is left as it is; "
                                        "the stations of this run are saved in "
                     + aside.toStdString() + "\n")
                != std::string::npos,
            stderrText.text().c_str());
        QCOMPARE(h.boxes.size(), std::size_t(1));
        QVERIFY(h.boxes.front().text.contains(aside));
        QCOMPARE(h.caption("status"), QStringLiteral("Added TEST2       TEST2>APRS,RLY2"));
        // The stations were saved, yet the status is 1, because the list itself could not be read
        // and was not updated.
        QCOMPARE(h.form->exitStatus(), 1);

        struct stat after { };
        QCOMPARE(::lstat(QFile::encodeName(list).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        if (kind == QLatin1String("folder"))
            QCOMPARE(h.readFile("rwatch.lst/inside"), QByteArray("kept"));
    }

    void leftoversOfAnInterruptedSaveAreRemovedAtStartUp()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        // Both extra names end in six characters, but only one of the files may go. Length alone
        // therefore cannot decide what counts as a leftover, or a copy kept by the user would be
        // deleted.
        h.writeFile("rwatch.lst.kTzQpW", "TEST1\tRL");
        h.writeFile("rwatch.lst.backup", "TEST0\tRLY0,\r\n");
        StderrCapture stderrText;
        QVERIFY(h.start());
        QCOMPARE(stderrText.text(),
            "rwatch: removed " + h.path("rwatch.lst.kTzQpW").toStdString()
                + ", left by an interrupted save\n");
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::Files),
            (QStringList { "rwatch.lst", "rwatch.lst.backup" }));
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 1 Entries"));
    }

    void eachTickSavesAChangedTableWithoutMovingTheSelection()
    {
        FormHarness h;
        // Hand-edited line ends: loading does not count as a change.
        h.writeFile("rwatch.lst", "TEST3\tRLY1,\nTEST1\tRLY1,\n");
        QVERIFY(h.start());
        h.takeCalls();
        // Nothing has been heard, so the tick must leave the file alone, even though a save would
        // write it sorted, padded and with CR LF.
        tick(h);
        QVERIFY(h.takeCalls().empty());
        QCOMPARE(h.readFile("rwatch.lst"), QByteArray("TEST3\tRLY1,\nTEST1\tRLY1,\n"));

        h.list()->setCurrentIndex(h.list()->model()->index(0, 0)); // TEST1
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY2*");
        // One new station and one new relay for a known station: both count as changes.
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY3*");
        h.takeCalls();
        QList<QByteArray> fileAtNotify;
        QList<int> selectionAtNotify;
        // Looks at the file and the selection in the middle of the save. The old content at the
        // first call and the new at the second show that the file is written between switching the
        // beacons off and on.
        h.host->onBeaconNotify = [&](bool) {
            fileAtNotify << h.readFile("rwatch.lst");
            selectionAtNotify << h.form->selectedRow();
        };
        QList<int> selections;
        // Catches moves that end where they began, which comparing the selection before and after
        // would miss.
        connect(h.list()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&](const QModelIndex& current) { selections << current.row(); });
        tick(h);

        const QByteArray saved = "TEST1       \tRLY1,RLY3,\r\nTEST2       \tRLY2,\r\n"
                                 "TEST3       \tRLY1,\r\n";
        QCOMPARE(calls(h.takeCalls()), calls({ "BeaconNotify false", "BeaconNotify true" }));
        QCOMPARE(fileAtNotify, (QList<QByteArray> { "TEST3\tRLY1,\nTEST1\tRLY1,\n", saved }));
        QCOMPARE(h.readFile("rwatch.lst"), saved);
        QCOMPARE(selectionAtNotify, (QList<int> { 0, 0 }));
        QCOMPARE(selections, QList<int> { 0 }); // the refresh's own restore, nothing more
        // No temporary file of the save may stay in the folder.
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::Files), QStringList { "rwatch.lst" });

        // Nothing new: no save.
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY2*");
        h.takeCalls();
        tick(h);
        QVERIFY(h.takeCalls().empty());
    }

    void aPeriodicSaveThatFailsIsToldOfOnceAndTriedAgain()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        QVERIFY(h.start());
        // More than the limit, which leaves room for standard error's capture file.
        for (int i = 0; i < 100; ++i)
            h.host->raiseBeacon("N" + std::to_string(i), "N>APRS,RLY2*");
        // The stations are recorded under the first argument, N0 to N99, not under the N in the
        // packet, hence 100 different ones. At 20 bytes a line the new list needs about 2000
        // bytes, well over the limit of 1024.
        StderrCapture stderrText;
        {
            FileSizeLimit fullDisk(1024);
            tick(h);
            // The second failure for the same reason prints nothing, or a full disk would fill
            // standard error with one line per tick.
            tick(h);
        }
        const std::string failure = "rwatch: cannot save the station list "
            + h.path("rwatch.lst").toStdString() + ": File too large\n";
        QCOMPARE(stderrText.text(), failure);
        QCOMPARE(h.readFile("rwatch.lst"), QByteArray("TEST1\tRLY1,\r\n"));
        QCOMPARE(h.form->exitStatus(), 1);
        // No beacon came since the failures, so this save shows that the table still counted as
        // changed. TEST1 and N0 to N99 make 101 lines, and success sets the exit status back to 0.
        tick(h);
        QCOMPARE(h.readFile("rwatch.lst").count('\n'), 101);
        QCOMPARE(h.form->exitStatus(), 0);
    }

    void theSaveAtExitReportsAFailureThatTheTicksAlreadyReported()
    {
        FormHarness h;
        QVERIFY(h.start());
        for (int i = 0; i < 100; ++i)
            h.host->raiseBeacon("N" + std::to_string(i), "N>APRS,RLY2*");
        StderrCapture stderrText;
        {
            FileSizeLimit fullDisk(1024);
            tick(h);
            tick(h);
            // Unlike a repeated tick, the last save of the run reports its failure again: one text
            // comes from the first tick and one from here.
            h.host->raiseClosing();
        }
        const std::string failure = "rwatch: cannot save the station list "
            + h.path("rwatch.lst").toStdString() + ": File too large\n";
        QCOMPARE(stderrText.text(), failure + failure);
        QCOMPARE(h.form->exitStatus(), 1);
        QVERIFY(!QFile::exists(h.path("rwatch.lst")));
    }

    void aFolderThatTakesNoNewFilesStillGetsTheList()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        QVERIFY(h.start());
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY2*");
        StderrCapture stderrText;
        {
            Immutable folder(h.folder.path());
            // Making a folder immutable needs rights and a file system that not every machine
            // offers.
            if (!folder.made())
                QSKIP("folders cannot be made immutable here");
            // Closing has to happen inside this scope, while the folder still refuses new files. A
            // save through a temporary file cannot work then, so the existing list is overwritten
            // instead.
            h.form->close();
        }
        QCOMPARE(
            h.readFile("rwatch.lst"), QByteArray("TEST1       \tRLY1,\r\nTEST2       \tRLY2,\r\n"));
        // Writing in place counts as success: exit status 0 and no message box, just the note on
        // standard error.
        QCOMPARE(h.form->exitStatus(), 0);
        QCOMPARE(stderrText.text(),
            "rwatch: the folder of " + h.path("rwatch.lst").toStdString()
                + " takes no new files: the station list is written over in place\n");
        QVERIFY(h.boxes.empty());
    }

    void savingWalksTheRowsWithBeaconNotifyOff()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "OLD1\tRLY1,\r\n");
        QVERIFY(h.start());
        for (const char* call : { "TEST2", "TEST3" })
            h.host->raiseBeacon(call, std::string(call) + ">APRS,RLY1*,WIDE2-1:");
        // Brings both new stations into the rows before recording starts, so the selection changes
        // counted below belong to the save.
        h.form->refreshList();

        QList<QByteArray> fileAtNotify;
        h.host->onBeaconNotify = [&](bool) { fileAtNotify << h.readFile("rwatch.lst"); };
        QList<bool> hiddenWhileSelecting;
        connect(h.list()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [&] { hiddenWhileSelecting << h.list()->isHidden(); });
        h.takeCalls();

        // Unlike the save on a tick, this one selects each row in turn. The list is hidden
        // meanwhile, three times for three rows, and shown again afterwards.
        QVERIFY(h.form->saveList());
        QCOMPARE(calls(h.takeCalls()), calls({ "BeaconNotify false", "BeaconNotify true" }));
        const QByteArray saved
            = "OLD1        \tRLY1,\r\nTEST2       \tRLY1,\r\nTEST3       \tRLY1,\r\n";
        QCOMPARE(fileAtNotify, (QList<QByteArray> { "OLD1\tRLY1,\r\n", saved }));
        QCOMPARE(h.readFile("rwatch.lst"), saved);
        QCOMPARE(hiddenWhileSelecting, (QList<bool> { true, true, true }));
        QVERIFY(!h.list()->isHidden());
        // The walk leaves the last row selected, and with a selection Command2 is enabled.
        QCOMPARE(h.form->selectedRow(), 2);
        QVERIFY(h.child<QPushButton>("Command2")->isEnabled());
    }

    void stationsHeardSinceTheLastTickAreSaved()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        QVERIFY(h.start());
        // Heard on the air: the host's radio form, so no relay looks like an IGate.
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY2*,WIDE2-1 Port=1");
        h.host->raiseBeacon("TEST2", "TEST2>APRS,RLY1* Port=1");
        // Neither a tick nor a refresh ran after the beacons, so the save at closing has to bring
        // in the new station and the new relay by itself.
        h.host->raiseClosing();
        QCOMPARE(h.readFile("rwatch.lst"),
            QByteArray("TEST1       \tRLY1,RLY2,\r\nTEST2       \tRLY1,\r\n"));
    }

    void anEmptyListSavesAnEmptyFile()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        QVERIFY(h.start());
        h.list()->setCurrentIndex(h.list()->model()->index(0, 0));
        // The answer has to be queued first, because the click asks its question before it
        // returns.
        h.answers.push_back(QMessageBox::Yes);
        h.child<QPushButton>("Command3")->click();
        h.child<QAction>("menuFileExit")->trigger();
        // Deleting the only station leaves a file of zero bytes. An empty table is a valid result
        // and must replace the old list, or the deleted station would be back at the next start.
        QCOMPARE(h.readFile("rwatch.lst"), QByteArray());
        QCOMPARE(h.boxes.size(), std::size_t(1)); // the question only
    }

    void aFailedSaveKeepsThePreviousFile()
    {
        const QByteArray old = "TEST1       \tRLY1,\r\n";
        FormHarness h;
        h.writeFile("rwatch.lst", old);
        QVERIFY(h.start());
        for (int i = 0; i < 20; ++i)
            h.host->raiseBeacon("N" + std::to_string(i), "N>APRS,RLY1*");
        h.takeCalls();
        StderrCapture stderrText;
        {
            // The 21 stations need 21 x 20 = 420 bytes, so the write breaks off partway.
            FileSizeLimit fullDisk(200); // less than the new list, room for the message
            h.form->close();
        }
        QCOMPARE(stderrText.text(),
            "rwatch: cannot save the station list " + h.path("rwatch.lst").toStdString()
                + ": File too large\n");
        // The failure strikes before the old file is touched: it keeps every byte, and the partly
        // written new one is removed.
        QCOMPARE(h.readFile("rwatch.lst"), old);
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::Files), QStringList { "rwatch.lst" });
        // The host's beacons are switched on again after a failed save as well.
        QCOMPARE(calls(h.takeCalls()), calls({ "BeaconNotify false", "BeaconNotify true" }));
        QCOMPARE(h.boxes.size(), std::size_t(1));
        QCOMPARE(h.boxes.front().icon, QMessageBox::Warning);
        QCOMPARE(h.boxes.front().text,
            QStringLiteral("cannot save the station list %1: File too large\n"
                           "The previous file is kept.")
                .arg(h.path("rwatch.lst")));
        QCOMPARE(h.form->exitStatus(), 1);
    }

    void aFailedSaveIsReportedToAPersonOnly_data()
    {
        QTest::addColumn<bool>("personCloses");
        // Whoever closes decides on the message box: File > Exit has a person in front of it,
        // while on the host's closing a box would wait for an answer that may not come.
        QTest::newRow("File > Exit") << true;
        QTest::newRow("host closing") << false;
    }
    void aFailedSaveIsReportedToAPersonOnly()
    {
        QFETCH(bool, personCloses);
        FormHarness h;
        QVERIFY(h.start());
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*");
        // The folder goes after start-up, so loading is not affected and only the save fails.
        QVERIFY(QDir(h.folder.path()).removeRecursively()); // the folder vanished

        StderrCapture stderrText;
        if (personCloses)
            h.child<QAction>("menuFileExit")->trigger();
        else
            h.host->raiseClosing();
        QCOMPARE(stderrText.text(),
            "rwatch: cannot save the station list " + h.path("rwatch.lst").toStdString()
                + ": No such file or directory\n");
        // Standard error and the exit status are the same in both cases; the window closes and the
        // beacons are switched on again despite the failure.
        QCOMPARE(h.form->exitStatus(), 1);
        QCOMPARE(h.boxes.size(), std::size_t(personCloses ? 1 : 0));
        QVERIFY(!h.form->isVisible());
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");
    }
};

QTEST_MAIN(ListFileTest)
#include "ListFileTest.moc"
