// Start-up, shut-down, About and host failures of the main window.
#include "tests/app/FormHarness.h"
#include "tests/app/StderrCapture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWindow>

using namespace relaywatch;

namespace {

// Relays expected from this header are RLY1, which carries the asterisk, and GATE9: at the end,
// colon included. WIDE2-1 and qAR must not be recorded, so the saved relay field is
// "RLY1,GATE9:,".
const char* kHeader1 = "TEST1>APRS,RLY1*,WIDE2-1,qAR,GATE9:";

// Finds the window through Qt rather than through the harness, whose form pointer is set only
// after Form1::create returns. That makes it usable from inside a start-up callback, and null
// after a failed start shows that no half-built window was left behind.
Form1* topLevelForm()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget))
            return form;
    return nullptr;
}

} // namespace

// Drives the main window through FormHarness, where the host and the registration step write to
// one shared call log, so a test can check the order of steps as well as their results. Tests that
// need a different start-up edit the Form1Setup before passing it to start(), while later failures
// are set on the running host. takeCalls() empties the log, so calls made before the step under
// test have to be taken first.
class Form1LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void startUpRunsItsStepsInOrder()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1       \tRLY1,\r\nTEST2       \t\r\n");
        Form1Setup setup = h.setup();
        QString statusAtRegistration;
        QString folderAtRegistration;
        // Keeps a copy of the harness's own step, so that the replacement below can still log the
        // call and return the harness's outcome.
        auto record = setup.registerAddon;
        // Runs inside start(), while the locals it captures by reference are alive. The captions
        // are read here because their state at the moment of registration is what shows that the
        // list was loaded earlier.
        setup.registerAddon = [&](const std::string& folder, std::string* error) {
            Form1* form = topLevelForm();
            statusAtRegistration = form->findChild<QLabel*>("status")->text();
            folderAtRegistration = form->findChild<QLabel*>("applicationDir")->text();
            return record(folder, error);
        };
        QVERIFY(h.start(std::move(setup)));

        // The list came from the data folder; the registration names the executable's folder.
        const QString executableFolder
            = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
        QCOMPARE(calls(h.takeCalls()),
            calls({ "create", "connect application", "Map", "connect map",
                "registerAddon " + executableFolder.toStdString(), "BeaconNotify true" }));
        QCOMPARE(statusAtRegistration, QStringLiteral("Loaded 2 Entries"));
        QCOMPARE(folderAtRegistration, executableFolder);
        QCOMPARE(h.rows(), (std::vector<std::string> { row("TEST1", "RLY1,"), row("TEST2", "") }));
        QVERIFY(!h.form->isVisible());
        // Start-up leaves showing the window to the caller, yet the timer already runs.
        QVERIFY(h.child<QTimer>("Timer1")->isActive());
        // isHidden() is used because isVisible() would be false for any child of a window not yet
        // shown; this one must be hidden explicitly.
        QVERIFY(h.child<QLabel>("applicationDir")->isHidden());
    }

    // A missing list file is a normal first start: no message box, an empty status caption and,
    // with no rows to act on, three disabled buttons.
    void startWithoutListFileIsEmptyAndQuiet()
    {
        FormHarness h;
        QVERIFY(h.start());
        QCOMPARE(h.list()->model()->rowCount(), 0);
        QCOMPARE(h.caption("status"), QString());
        for (const char* name : { "Command1", "Command2", "Command3" })
            QVERIFY2(!h.child<QPushButton>(name)->isEnabled(), name);
        QVERIFY(h.boxes.empty());
    }

    // An empty override selects the executable's folder. Otherwise the path is cleaned and made
    // absolute: "/tmp/" loses its slash, "/" keeps it because nothing else would remain, and
    // "relative/x/.." becomes "relative" under the current folder.
    void dataFolderIsTheExecutablesUnlessOverridden()
    {
        QCOMPARE(Form1::resolveDataFolder(QString()), QCoreApplication::applicationDirPath());
        QCOMPARE(Form1::resolveDataFolder(QStringLiteral("/tmp/")), QStringLiteral("/tmp"));
        QCOMPARE(Form1::resolveDataFolder(QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(Form1::resolveDataFolder(QStringLiteral("relative/x/..")),
            QDir::current().absoluteFilePath(QStringLiteral("relative")));

        FormHarness h;
        Form1Setup setup = h.setup();
        // The harness normally supplies its temporary folder; clearing it sends the empty value
        // through a real start-up.
        setup.folder.clear();
        QVERIFY(h.start(std::move(setup)));
        QCOMPARE(h.form->dataFolder(), QCoreApplication::applicationDirPath());
    }

    void applicationDirNamesTheExecutablesFolderWhereverTheDataIs()
    {
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1\tRLY1,\r\n");
        QVERIFY(h.start());
        QCOMPARE(h.caption("applicationDir"),
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        QCOMPARE(h.form->dataFolder(), h.folder.path());
        QCOMPARE(h.caption("status"), QStringLiteral("Loaded 1 Entries"));

        FormHarness elsewhere;
        Form1Setup setup = elsewhere.setup();
        setup.applicationFolder = QStringLiteral("/opt/relaywatch/");
        QVERIFY(elsewhere.start(std::move(setup)));
        QCOMPARE(elsewhere.caption("applicationDir"), QStringLiteral("/opt/relaywatch"));
        // Index 4 follows "create", "connect application", "Map" and "connect map". The
        // registration gets the folder without its trailing slash, like the caption.
        QCOMPARE(elsewhere.takeCalls()[4], std::string("registerAddon /opt/relaywatch"));
    }

    // An empty failOn stands for a factory that returns no host; the other rows name the host call
    // that is to fail.
    void failingHostCallsStopStartUp_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no host") << QString() << QStringLiteral("could not be created");
        QTest::newRow("map") << QStringLiteral("Map") << QStringLiteral("Map failed");
        QTest::newRow("notify") << QStringLiteral("BeaconNotify")
                                << QStringLiteral("BeaconNotify failed");
    }
    void failingHostCallsStopStartUp()
    {
        QFETCH(QString, failOn);
        QFETCH(QString, message);
        FormHarness h;
        // Has to be set before start(), because the harness's factory hands it to the host at
        // creation.
        h.failOn = failOn.toStdString();
        Form1Setup setup = h.setup();
        if (failOn.isEmpty())
            setup.createHost = [] { return std::unique_ptr<HostApplication>(); };
        QVERIFY(!h.start(std::move(setup)));
        QVERIFY2(h.error.contains(message), qPrintable(h.error));
        QVERIFY(!topLevelForm());
        // A window that never started does not save.
        QVERIFY(!QFile::exists(h.path("rwatch.lst")));
    }

    // An exception from the factory must not escape create(); its text has to reach the caller in
    // the start-up error.
    void aThrowingHostFactoryIsReported()
    {
        FormHarness h;
        Form1Setup setup = h.setup();
        setup.createHost = []() -> std::unique_ptr<HostApplication> {
            throw HostCallFailed("host not installed");
        };
        QVERIFY(!h.start(std::move(setup)));
        QVERIFY2(h.error.contains(QStringLiteral("host not installed")), qPrintable(h.error));
    }

    // The lookup is checked before the factory is called, so a bad setup has no effect on the
    // host.
    void aMissingPositionLookupIsReported()
    {
        FormHarness h;
        Form1Setup setup = h.setup();
        setup.positions = nullptr;
        QVERIFY(!h.start(std::move(setup)));
        QVERIFY2(h.error.contains(QStringLiteral("position lookup")), qPrintable(h.error));
        QVERIFY(h.log->empty()); // the host was never created
    }

    // Registration is not essential to running: the harness's "no such folder" goes to stderr
    // behind the prefix "registration file: ", and start-up still reaches its last step,
    // BeaconNotify.
    void failedRegistrationIsReportedAndStartUpGoesOn()
    {
        FormHarness h;
        h.registration = RegistrationOutcome::Failed;
        StderrCapture stderrText;
        QVERIFY(h.start());
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");
        QVERIFY2(stderrText.text().find("registration file: no such folder") != std::string::npos,
            stderrText.text().c_str());
    }

    // Exercises the window's built-in registration step, which finds the host's program folder in
    // the settings and writes rwatch.xtr there. The file has to exist by the time the host is told
    // to send beacons.
    void registersWithTheHostsSettingsBeforeBeaconNotify()
    {
        QTemporaryDir settingsRoot;
        QTemporaryDir hostFolder;
        // Redirects user settings to a temporary folder, so the test neither reads nor changes
        // those of the account running it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsRoot.path());
        // The QSettings object is a temporary, so its destructor writes the value out at the end
        // of this statement, before start-up reads it.
        QSettings(QStringLiteral("Peak Systems"), QStringLiteral("UI-View32"))
            .setValue(QStringLiteral("UI-View32/Program Folder"), hostFolder.path() + '/');
        const QString registration = hostFolder.filePath(QStringLiteral("rwatch.xtr"));

        FormHarness h;
        Form1Setup setup = h.setup();
        // With no step supplied, the window falls back to its own.
        setup.registerAddon = nullptr;
        bool writtenBeforeNotify = false;
        auto create = setup.createHost;
        // Wraps the harness's factory so that the hook is in place before start-up makes its first
        // BeaconNotify call. The cast holds because that factory creates a RecordingHost.
        setup.createHost = [&] {
            auto host = create();
            static_cast<RecordingHost*>(host.get())->onBeaconNotify = [&](bool enabled) {
                writtenBeforeNotify = enabled && QFile::exists(registration);
            };
            return host;
        };
        QVERIFY(h.start(std::move(setup)));
        QVERIFY(writtenBeforeNotify);

        QFile file(registration);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Four CRLF-ended lines: the name, the quoted program path and two False values. The
        // separator before rwatch.exe is a backslash whatever the platform uses in the rest of the
        // path.
        QCOMPARE(file.readAll(),
            "Relaywatch\r\n\""
                + QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toLocal8Bit()
                + "\\rwatch.exe\"\r\nFalse\r\nFalse\r\n");
    }

    void everyWayOfClosingSavesOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("File > Exit") << QStringLiteral("exit");
        QTest::newRow("frame") << QStringLiteral("frame");
        QTest::newRow("host closing") << QStringLiteral("host");
        QTest::newRow("quit") << QStringLiteral("quit");
    }
    // Each route must end in the same single unload, whichever one comes first and whichever ones
    // follow it.
    void everyWayOfClosingSavesOnce()
    {
        QFETCH(QString, how);
        FormHarness h;
        QVERIFY(h.start());
        h.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
        // Gives the list a row, so that the saved file has content to compare.
        h.host->raiseBeacon("TEST1", kHeader1);
        h.takeCalls();

        // The frame case closes the QWindow, as a window manager would, rather than the widget.
        // aboutToQuit is a private signal, so it is raised by name; the direct connection runs its
        // slots before the call returns and leaves the application running.
        if (how == QLatin1String("exit"))
            h.child<QAction>("menuFileExit")->trigger();
        else if (how == QLatin1String("frame"))
            h.form->windowHandle()->close();
        else if (how == QLatin1String("host"))
            h.host->raiseClosing();
        else
            QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);

        // Whatever follows the first unload does not save again.
        h.host->raiseClosing();
        h.form->close();
        QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);

        const CallLog log = h.takeCalls();
        // One pair only: the three further attempts above must add no calls.
        QCOMPARE(calls(log), calls({ "BeaconNotify false", "BeaconNotify true" }));
        QCOMPARE(h.readFile("rwatch.lst"), QByteArray("TEST1       \tRLY1,GATE9:,\r\n"));
        QVERIFY(!h.form->isVisible());
        QVERIFY(h.boxes.empty());
    }

    void aboutBoxNamesTheVersion()
    {
        FormHarness h;
        QVERIFY(h.start());
        // The harness records the box and answers with its default button, so the trigger returns
        // without waiting for a user.
        h.child<QAction>("menuAbout")->trigger();
        QCOMPARE(h.boxes.size(), std::size_t(1));
        const MessageBoxRequest& box = h.boxes.front();
        QCOMPARE(box.title, QStringLiteral("Relaywatch?"));
        QCOMPARE(box.text, QStringLiteral("Relaywatch? V1.0.0 By Orrinfold"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(h.takeCalls().back() == "BeaconNotify true");
    }

    void aFailingHostCallEndsTheProgramKeepingWhatWasRecorded_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("ShowMap on Display")
            << QStringLiteral("ShowMap") << QStringLiteral("display");
        QTest::newRow("drawing on map event")
            << QStringLiteral("ClearDrawing") << QStringLiteral("redrawn");
        QTest::newRow("reading a beacon") << QStringLiteral("Admit") << QStringLiteral("beacon");
        QTest::newRow("BeaconNotify on close")
            << QStringLiteral("BeaconNotify") << QStringLiteral("close");
    }
    // A host call that fails after start-up is fatal, but the table must survive it. TEST1 comes
    // from the file and TEST3 from a beacon heard since, so both loaded and new rows are covered.
    void aFailingHostCallEndsTheProgramKeepingWhatWasRecorded()
    {
        QFETCH(QString, failOn);
        QFETCH(QString, trigger);
        FormHarness h;
        h.writeFile("rwatch.lst", "TEST1       \tRLY1,\r\n");
        QVERIFY(h.start());
        // Command1 needs a selected station before a click can reach ShowMap.
        h.list()->setCurrentIndex(h.list()->model()->index(0, 0));
        h.host->raiseBeacon("TEST3", "TEST3>APRS,RLY9*");
        // Set on the running host and only now, so that start-up and the TEST3 beacon succeed.
        h.host->failOn = failOn.toStdString();
        h.takeCalls();

        StderrCapture stderrText;
        if (trigger == QLatin1String("display"))
            h.child<QPushButton>("Command1")->click();
        else if (trigger == QLatin1String("redrawn"))
            h.host->raiseMapRedrawn();
        else if (trigger == QLatin1String("beacon"))
            h.host->raiseBeacon("TEST2", "TEST2>APRS");
        else
            h.form->close();

        QVERIFY(h.form->hostFailed());
        QCOMPARE(h.boxes.size(), std::size_t(1));
        QCOMPARE(h.boxes.front().icon, QMessageBox::Critical);
        QVERIFY2(h.boxes.front().text.contains(failOn + QStringLiteral(" failed")),
            qPrintable(h.boxes.front().text));
        QVERIFY(stderrText.text().find(failOn.toStdString() + " failed") != std::string::npos);

        // The table is saved without the host, and nothing more runs: no plot, no second save.
        const QByteArray saved("TEST1       \tRLY1,\r\nTEST3       \tRLY9,\r\n");
        // TEST2 is absent even in the beacon case, since its header could not be read.
        QCOMPARE(h.readFile("rwatch.lst"), saved);
        // A marker replaces the saved table, so a second save would show up as changed content.
        h.writeFile("rwatch.lst", "untouched");
        // The host works again from here, so silence afterwards comes from the window and not from
        // calls that fail.
        h.host->failOn.clear();
        h.host->raiseMapRedrawn();
        h.form->close();
        // The log was last emptied before the trigger, so this covers the failure itself as well
        // as the events after it.
        QVERIFY(h.takeCalls().empty());
        QCOMPARE(h.readFile("rwatch.lst"), QByteArray("untouched"));
    }

    // Handlers are removed in the reverse of the order they were connected, map before
    // application. Destruction without a close makes no BeaconNotify call.
    void destroyingTheWindowDisconnectsTheHost()
    {
        FormHarness h;
        QVERIFY(h.start());
        h.takeCalls();
        h.form.reset();
        QCOMPARE(calls(h.takeCalls()), calls({ "disconnect map", "disconnect application" }));
    }
};

QTEST_MAIN(Form1LifecycleTest)
#include "Form1LifecycleTest.moc"
