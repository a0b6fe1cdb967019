// The station list file: loading at start-up, saving at shut-down, and what goes wrong.
#include "FormHarness.h"
#include "StderrCapture.h"

#include <QAction>
#include <QDir>
#include <QPushButton>

#include <csignal>
#include <sys/resource.h>

using namespace relaywatch;

namespace {

// Limits the size of files this process writes, as a full disk would; the old limit comes back.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

} // namespace

class ListFileTest : public QObject {
    Q_OBJECT

private slots:
    void loadsAndSavesTheSameFile()
    {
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
    }

    void handEditedFilesLoad_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty") << QByteArray() << "Loaded 0 Entries" << QStringList();
        QTest::newRow("one line") << QByteArray("TEST1\tRLY1,\r\n") << "Loaded 1 Entries"
                                  << QStringList { "TEST1       \tRLY1," };
        QTest::newRow("LF, blank lines, no tab, spaces")
            << QByteArray("\n  TEST2  \t RLY2, \n\nTEST1\n   \n") << "Loaded 2 Entries"
            << QStringList { "TEST1       \t", "TEST2       \tRLY2," };
        QTest::newRow("further fields ignored")
            << QByteArray("TEST1\tRLY1,\tjunk\tmore\r\n") << "Loaded 1 Entries"
            << QStringList { "TEST1       \tRLY1," };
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
        for (int i = 0; i < 3005; ++i)
            file += "N" + QByteArray::number(i) + "\tRLY1,\r\n";
        FormHarness h;
        h.writeFile("rwatch.lst", file);
        QVERIFY(h.start());
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 3001 Entries"));
        QCOMPARE(h.form->stations().usedCount(), 3001);
        QCOMPARE(h.form->stations().slot(3000).callsign, std::string("N3000"));
        QCOMPARE(h.rows().size(), std::size_t(3001));
    }

    void anUnreadableFileGivesAnEmptyStart()
    {
        FormHarness h;
        QVERIFY(QDir(h.folder.path()).mkdir(QStringLiteral("rwatch.lst")));
        StderrCapture stderrText;
        QVERIFY(h.start());
        QVERIFY2(stderrText.text().find("cannot read the station list") != std::string::npos,
            stderrText.text().c_str());
        QCOMPARE(h.form->stations().usedCount(), 0);
        QVERIFY(!h.list()->isHidden());
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");
    }

    void savingWalksTheRowsWithBeaconNotifyOff()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "OLD1\tRLY1,\r\n");
        QVERIFY(h.start());
        for (const char* call : { "TEST2", "TEST3" })
            h.host->raiseBeacon(call, std::string(call) + ">APRS,RLY1*,WIDE2-1:");
        h.form->refreshList();

        QList<QByteArray> fileAtNotify;
        h.host->onBeaconNotify = [&](bool) { fileAtNotify << h.readFile("rwatch.lst"); };
        QList<bool> hiddenWhileSelecting;
        connect(h.list()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [&] { hiddenWhileSelecting << h.list()->isHidden(); });
        h.takeCalls();

        QVERIFY(h.form->saveList());
        QCOMPARE(calls(h.takeCalls()), calls({ "BeaconNotify false", "BeaconNotify true" }));
        const QByteArray saved
            = "OLD1        \tRLY1,\r\nTEST2       \tRLY1,\r\nTEST3       \tRLY1,\r\n";
        QCOMPARE(fileAtNotify, (QList<QByteArray> { "OLD1\tRLY1,\r\n", saved }));
        QCOMPARE(h.readFile("rwatch.lst"), saved);
        QCOMPARE(hiddenWhileSelecting, (QList<bool> { true, true, true }));
        QVERIFY(!h.list()->isHidden());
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
        h.answers.push_back(QMessageBox::Yes);
        h.child<QPushButton>("Command3")->click();
        h.child<QAction>("menuFileExit")->trigger();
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
            h.host->raiseBeacon("N" + std::to_string(i), "N>APRS,RLY1*:");
        h.takeCalls();
        {
            FileSizeLimit fullDisk(static_cast<rlim_t>(old.size()) * 2);
            h.form->close();
        }
        QCOMPARE(h.readFile("rwatch.lst"), old);
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::Files), QStringList { "rwatch.lst" });
        QCOMPARE(calls(h.takeCalls()), calls({ "BeaconNotify false", "BeaconNotify true" }));
        QCOMPARE(h.boxes.size(), std::size_t(1));
        QCOMPARE(h.boxes.front().icon, QMessageBox::Warning);
        QVERIFY2(h.boxes.front().text.contains(QStringLiteral("cannot save the station list")),
            qPrintable(h.boxes.front().text));
    }

    void aFailedSaveIsReportedToAPersonOnly_data()
    {
        QTest::addColumn<bool>("personCloses");
        QTest::newRow("File > Exit") << true;
        QTest::newRow("host closing") << false;
    }
    void aFailedSaveIsReportedToAPersonOnly()
    {
        QFETCH(bool, personCloses);
        FormHarness h;
        QVERIFY(h.start());
        h.host->raiseBeacon("TEST1", "TEST1>APRS,RLY1*:");
        QVERIFY(QDir(h.folder.path()).removeRecursively()); // the folder vanished

        StderrCapture stderrText;
        if (personCloses)
            h.child<QAction>("menuFileExit")->trigger();
        else
            h.host->raiseClosing();
        QVERIFY2(stderrText.text().find("cannot save the station list") != std::string::npos,
            stderrText.text().c_str());
        QCOMPARE(h.boxes.size(), std::size_t(personCloses ? 1 : 0));
        QVERIFY(!h.form->isVisible());
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");
    }
};

QTEST_MAIN(ListFileTest)
#include "ListFileTest.moc"
