// The host's Feeds dialog driven as a user does: buttons clicked, fields typed into, bad entries
// refused in the command line's words, good ones saved in settings of the test's own.
#include "tests/support/FileContent.h"
#include "tests/support/IsolatedHome.h"

#include "app/CommandLine.h"
#include "standin/FeedSettings.h"
#include "standin/FeedsDialog.h"
#include "standin/StandinHost.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace relaywatch;

namespace {

// Finds a widget by its object name and type, so both belong to what these tests rely on. A miss
// ends the whole run through qFatal, which also works in helpers that return a value, where
// QVERIFY could not be used. Callers can therefore use the result without a null check.
template <typename T> T* part(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s in the dialog", name);
    return found;
}

// Goes through a real mouse event rather than calling a slot, so a disabled button would not react
// and the test would notice.
void click(QWidget& dialog, const char* button)
{
    QTest::mouseClick(part<QPushButton>(dialog, button), Qt::LeftButton);
}

// The OK button has no object name of its own; it is reached by its standard role in the button
// box.
void clickOk(QWidget& dialog)
{
    QTest::mouseClick(
        part<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Types text into the field called name, over what it held.
void type(QWidget& dialog, const char* name, const QString& text)
{
    // A plain field is looked up without part, because a miss is not yet an error: the name may
    // belong to a combo box, such as "device", whose inner line edit takes the keys. If neither is
    // there, part ends the run.
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QLatin1String(name));
    if (!edit)
        edit = part<QComboBox>(dialog, name)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Selecting alone would not do: an empty text sends no keys, so without Delete the old content
    // would stay in the field.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The dialog is given the function that opens the settings, not an open settings object. Waiting
// until the window is exposed matters for the tests that follow: a child widget such as the
// "problem" label reports itself visible only while its window is shown.
std::unique_ptr<FeedsDialog> openDialog()
{
    auto dialog = std::make_unique<FeedsDialog>(&StandinHost::settings);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qFatal("the dialog did not show");
    return dialog;
}

// Reads through a settings object opened for this call, so the tests compare what was stored and
// not what the dialog still holds in its widgets.
QList<FeedEntry> savedEntries()
{
    return loadFeedEntries(*StandinHost::settings());
}

// What the command line says for arguments, without its "rwatch: " and its hint.
QString commandLineProblem(const QStringList& arguments)
{
    const CommandLineResult result = parseCommandLine(QStringList { "rwatch" } + arguments);
    // Arguments that would run have no problem to report. The empty result lets the caller notice
    // that its example was not a bad one after all.
    if (result.run)
        return {};
    // The first line carries the problem and the lines after it the hint. Taking the 8 characters
    // of "rwatch: " off the front leaves a text that begins with the option's name, which the
    // caller swaps for the field's label.
    QString message = result.message.section(QLatin1Char('\n'), 0, 0);
    message.remove(0, QStringLiteral("rwatch: ").size());
    return message;
}

} // namespace

// Qt Test runs the private slots as tests, apart from the set-up and clean-up slots and those
// ending in _data, which supply rows. The tests share one home folder for the whole run, with a
// passcode file in it, while the settings are emptied before each test and each row, so no test
// sees feeds that another one saved.
class FeedsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The home must exist before anything asks for the settings, since they are expected to be
        // stored inside it.
        m_home = std::make_unique<IsolatedHome>();
        QFile passcode(m_home->path("passcode"));
        QVERIFY(passcode.open(QIODevice::WriteOnly));
        // The file ends in a line end, as an editor would leave it; the login built from it later
        // is compared with the bare digits.
        passcode.write("23456\n");
    }
    // The settings object lives for this one statement, and QSettings writes pending changes when
    // it is destroyed, so the test starts from stored settings that are empty.
    void init() { StandinHost::settings()->clear(); }
    void cleanupTestCase() { m_home.reset(); }

    // Follows three feeds from the fields to the list, from the list to the settings, and from the
    // settings to the options the program runs with. The call shows the difference between the
    // stages: it is saved as typed, in lower case, but shown in the list and used in the login in
    // upper case.
    void everyKindIsAddedEditedAndSavedWithoutThePasscode()
    {
        auto dialog = openDialog();
        click(*dialog, "addAprsIs");
        type(*dialog, "server", QStringLiteral("127.0.0.1:14580"));
        type(*dialog, "call", QStringLiteral("n0call-5"));
        type(*dialog, "filter", QStringLiteral("r/51.5/-0.1/100"));
        QTest::mouseClick(part<QRadioButton>(*dialog, "passcodeFromFile"), Qt::LeftButton);
        type(*dialog, "passcodeFile", m_home->path("passcode"));
        click(*dialog, "addKiss");
        type(*dialog, "kissAddress", QStringLiteral("[::1]:8001"));
        click(*dialog, "addSerial");
        type(*dialog, "device", QStringLiteral("/dev/ttyS0"));
        type(*dialog, "baud", QStringLiteral("4800"));
        // The KISS TNC is kept but not heard.
        auto* list = part<QListWidget>(*dialog, "feedList");
        // Each add button appended one row and selected it, which is why the typing after each
        // click went to the new feed's fields.
        QCOMPARE(list->count(), 3);
        // Changing the check mark does not need the row to be selected; row 2, the serial feed, is
        // still the current one here.
        list->item(1)->setCheckState(Qt::Unchecked);
        // Back to the first: its fields are as typed.
        list->setCurrentRow(0);
        // Two other feeds were edited in between, so this shows that the fields are kept per feed
        // and filled again when its row is selected.
        QCOMPARE(part<QLineEdit>(*dialog, "call")->text(), QStringLiteral("n0call-5"));
        QVERIFY(part<QRadioButton>(*dialog, "passcodeFromFile")->isChecked());
        QCOMPARE(list->item(0)->text(),
            QStringLiteral("APRS-IS 127.0.0.1:14580 as N0CALL-5, filter r/51.5/-0.1/100, "
                           "passcode from file"));
        clickOk(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());

        const QList<FeedEntry> saved = savedEntries();
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved[0].kind, FeedEntry::Kind::AprsIs);
        QCOMPARE(saved[0].address, QStringLiteral("127.0.0.1:14580"));
        QCOMPARE(saved[0].call, QStringLiteral("n0call-5"));
        QCOMPARE(saved[0].filter, QStringLiteral("r/51.5/-0.1/100"));
        QCOMPARE(saved[0].passcodeFile, m_home->path("passcode"));
        QVERIFY(saved[0].enabled);
        QCOMPARE(saved[1].kind, FeedEntry::Kind::KissTcp);
        QCOMPARE(saved[1].address, QStringLiteral("[::1]:8001"));
        QVERIFY(!saved[1].enabled);
        QCOMPARE(saved[2].kind, FeedEntry::Kind::KissSerial);
        QCOMPARE(saved[2].address, QStringLiteral("/dev/ttyS0"));
        QCOMPARE(saved[2].baud, 4800);
        // The settings hold the passcode's file, never the passcode.
        const QString file = StandinHost::settings()->fileName();
        // Guards the user's own settings: if the isolation did not work, the test would stop here
        // and name the file it was using.
        QVERIFY2(file.startsWith(m_home->path()), qPrintable(file));
        // The raw bytes are searched instead of the loaded entries, so a passcode stored under any
        // key, even one that loading ignores, would be found.
        const QByteArray stored = fileContent(file);
        QVERIFY(stored.contains(QFile::encodeName(m_home->path("passcode"))));
        QVERIFY(!stored.contains("23456"));

        // What is saved builds the feeds, the disabled one left out.
        LiveFeedOptions live;
        // An empty text means the entry was accepted. A disabled entry gives no problem either; it
        // just adds nothing, as the empty kissServers shows below.
        for (const FeedEntry& entry : saved)
            QCOMPARE(addFeedEntry(entry, live), QString());
        QCOMPARE(live.aprsIsLogins.size(), std::size_t(1));
        QCOMPARE(live.aprsIsLogins[0].login.call, std::string("N0CALL-5"));
        // The passcode appears only at this stage, read from the file that the saved entry names.
        QCOMPARE(live.aprsIsLogins[0].login.passcode, std::string("23456"));
        QCOMPARE(live.aprsIsLogins[0].passcodeSource, PasscodeSource::File);
        QVERIFY(live.kissServers.empty());
        QCOMPARE(live.kissDevices.size(), std::size_t(1));
        QCOMPARE(live.kissDevices[0].baud, 4800);
    }

    // Each row gives the button that adds the feed, the field to spoil, a bad and a good value for
    // it, and command line arguments with the same mistake. The last two columns are the option
    // that starts the command line's message and the label the dialog puts in its place.
    void badEntriesAreRefusedInTheCommandLinesWords_data()
    {
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("label");
        // A valid server and call, so that the argument added to them in a row is the only thing
        // to refuse.
        const QStringList aprsIs { "--aprs-is", "127.0.0.1:14580", "--call", "N0CALL" };
        QTest::newRow("server without a port")
            << "addAprsIs"
            << "server"
            << "localhost"
            << "127.0.0.1:14580" << QStringList { "--aprs-is", "localhost", "--call", "N0CALL" }
            << "--aprs-is"
            << "Server";
        // Without brackets it cannot be told where the address ends and the port begins, as
        // "::1:14580" could be an address as a whole.
        QTest::newRow("bare IPv6 server")
            << "addAprsIs"
            << "server"
            << "::1:14580"
            << "[::1]:14580" << QStringList { "--aprs-is", "::1:14580", "--call", "N0CALL" }
            << "--aprs-is"
            << "Server";
        // Ports are 16-bit numbers, so 65535 is the highest and 70000 is refused.
        QTest::newRow("port out of range")
            << "addAprsIs"
            << "server"
            << "127.0.0.1:70000"
            << "127.0.0.1:14580"
            << QStringList { "--aprs-is", "127.0.0.1:70000", "--call", "N0CALL" } << "--aprs-is"
            << "Server";
        QTest::newRow("no call") << "addAprsIs"
                                 << "call"
                                 << ""
                                 << "N0CALL"
                                 << QStringList { "--aprs-is", "127.0.0.1:14580", "--call", "" }
                                 << "--call"
                                 << "Call";
        QTest::newRow("call too long")
            << "addAprsIs"
            << "call"
            << "N0CALLTOOLONG"
            << "N0CALL" << QStringList { "--aprs-is", "127.0.0.1:14580", "--call", "N0CALLTOOLONG" }
            << "--call"
            << "Call";
        // The filter is a circle given as latitude, longitude and distance; latitude ends at 90
        // degrees, so 95 is refused.
        QTest::newRow("latitude out of range")
            << "addAprsIs"
            << "filter"
            << "r/95/0/100"
            << "r/51.5/-0.1/100" << (aprsIs + QStringList { "--filter", "r/95/0/100" })
            << "--filter"
            << "Filter";
        // The good value is a bare file name here; the test turns it into the path of the file
        // made in initTestCase.
        QTest::newRow("passcode file missing")
            << "addAprsIs"
            << "passcodeFile"
            << "/no/such/passcode"
            << "passcode" << (aprsIs + QStringList { "--passcode-file", "/no/such/passcode" }) << ""
            << "";
        // The path exists but is no file that could hold a passcode, so a check for existence
        // alone would let it through.
        QTest::newRow("passcode file a folder")
            << "addAprsIs"
            << "passcodeFile"
            << "/tmp"
            << "passcode" << (aprsIs + QStringList { "--passcode-file", "/tmp" }) << ""
            << "";
        QTest::newRow("TNC without a port")
            << "addKiss"
            << "kissAddress"
            << "127.0.0.1"
            << "127.0.0.1:8001" << QStringList { "--kiss", "127.0.0.1" } << "--kiss"
            << "TNC";
        // The command line takes device and speed as one argument, "/dev/ttyS0:10", so its message
        // is about the device option. The dialog therefore says "Device" too, although the speed
        // is the field at fault.
        QTest::newRow("baud too low")
            << "addSerial"
            << "baud"
            << "10"
            << "9600" << QStringList { "--kiss-serial", "/dev/ttyS0:10" } << "--kiss-serial"
            << "Device";
    }

    void badEntriesAreRefusedInTheCommandLinesWords()
    {
        QFETCH(QString, add);
        QFETCH(QString, field);
        QFETCH(QString, bad);
        QFETCH(QString, good);
        QFETCH(QStringList, commandLine);
        QFETCH(QString, option);
        QFETCH(QString, label);
        // The wording is taken from the command line at run time, not written out here, so a
        // reworded message needs no change in this test as long as both sides still share it.
        QString expected = commandLineProblem(commandLine);
        QVERIFY2(!expected.isEmpty() && expected.startsWith(option), qPrintable(expected));
        expected.replace(0, option.size(), label);

        auto dialog = openDialog();
        click(*dialog, add.toLatin1().constData());
        // The fields a feed needs are filled first, so that the row's bad value is the only
        // mistake. In rows that test the call itself, type replaces this value afterwards.
        if (add == QLatin1String("addAprsIs"))
            type(*dialog, "call", QStringLiteral("N0CALL"));
        if (add == QLatin1String("addSerial"))
            type(*dialog, "device", QStringLiteral("/dev/ttyS0"));
        // The file name counts only when the passcode is to come from a file, so that choice is
        // made before typing. Here good becomes a full path in the test's home.
        if (field == QLatin1String("passcodeFile")) {
            QTest::mouseClick(part<QRadioButton>(*dialog, "passcodeFromFile"), Qt::LeftButton);
            good = m_home->path(good);
        }
        type(*dialog, field.toLatin1().constData(), bad);
        clickOk(*dialog);
        // A refused OK leaves the dialog open with the problem shown and saves nothing, so that
        // the user can correct the entry in place.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->problem(), expected);
        QVERIFY(part<QLabel>(*dialog, "problem")->isVisible());
        QVERIFY(savedEntries().isEmpty());

        // Mended, it goes through.
        type(*dialog, field.toLatin1().constData(), good);
        clickOk(*dialog);
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->problem()));
        // Exactly one entry: the refused attempt left nothing behind.
        QCOMPARE(savedEntries().size(), 1);
    }

    // OK checks the feeds that are not selected as well. The bad one is row 0 while row 1 is being
    // edited, and the dialog must go back to row 0 so that the message and the fields shown belong
    // together.
    void theBadFeedIsSelectedWhereverItIs()
    {
        auto dialog = openDialog();
        click(*dialog, "addKiss");
        type(*dialog, "kissAddress", QStringLiteral("127.0.0.1"));
        click(*dialog, "addAprsIs");
        // Only the call is typed; the server stays as the dialog fills it in.
        type(*dialog, "call", QStringLiteral("N0CALL"));
        clickOk(*dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(part<QListWidget>(*dialog, "feedList")->currentRow(), 0);
        QCOMPARE(part<QLineEdit>(*dialog, "kissAddress")->text(), QStringLiteral("127.0.0.1"));
        QVERIFY(dialog->problem().startsWith(QStringLiteral("TNC 127.0.0.1: ")));
        // Passcode from a file chosen and no file named: refused, not quietly receive-only.
        part<QListWidget>(*dialog, "feedList")->setCurrentRow(1);
        QTest::mouseClick(part<QRadioButton>(*dialog, "passcodeFromFile"), Qt::LeftButton);
        part<QListWidget>(*dialog, "feedList")->setCurrentRow(0);
        // Mends the first feed, so that the next OK can only be refused because of the second.
        type(*dialog, "kissAddress", QStringLiteral("127.0.0.1:8001"));
        part<QListWidget>(*dialog, "feedList")->setCurrentRow(1);
        // Chosen again after coming back to the row, so that the file choice is what the form
        // shows when OK is clicked.
        QTest::mouseClick(part<QRadioButton>(*dialog, "passcodeFromFile"), Qt::LeftButton);
        clickOk(*dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY2(dialog->problem().startsWith(QStringLiteral("Passcode file")),
            qPrintable(dialog->problem()));
    }

    // Saves two feeds without the dialog, then opens it twice: once to remove a feed and cancel,
    // once to remove it and accept. Comparing whole entry lists shows that cancelling changes no
    // field of any entry.
    void savedFeedsAreShownRemovedAndCancelKeepsThem()
    {
        {
            // Held in a block of its own so that the settings are written out and closed before
            // the dialog opens them.
            const std::unique_ptr<QSettings> settings = StandinHost::settings();
            FeedEntry first;
            first.kind = FeedEntry::Kind::KissTcp;
            first.address = QStringLiteral("127.0.0.1:8001");
            FeedEntry second;
            second.address = QStringLiteral("127.0.0.1:14580");
            second.call = QStringLiteral("N0CALL");
            second.enabled = false;
            saveFeedEntries(*settings, { first, second });
        }
        const QList<FeedEntry> before = savedEntries();
        auto dialog = openDialog();
        auto* list = part<QListWidget>(*dialog, "feedList");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("KISS TCP 127.0.0.1:8001"));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        // No row was selected by the test: the dialog opens with the first feed selected. The
        // Remove clicks rely on that.
        QCOMPARE(part<QLineEdit>(*dialog, "kissAddress")->text(), QStringLiteral("127.0.0.1:8001"));
        click(*dialog, "removeFeed");
        QCOMPARE(list->count(), 1);
        dialog->reject();
        QCOMPARE(savedEntries(), before);

        // The new dialog replaces and destroys the old one, and the old list goes with it, so list
        // must be looked up again before use.
        dialog = openDialog();
        list = part<QListWidget>(*dialog, "feedList");
        click(*dialog, "removeFeed");
        // With the first feed gone, row 0 is the one that was saved disabled. Checking it must
        // come back as enabled, so removal has to keep rows and entries in step.
        list->item(0)->setCheckState(Qt::Checked);
        clickOk(*dialog);
        QCOMPARE(savedEntries().size(), 1);
        QCOMPARE(savedEntries()[0].address, QStringLiteral("127.0.0.1:14580"));
        QVERIFY(savedEntries()[0].enabled);
    }

    // Makes no assumption about the machine: the expected names are asked from Qt in the same way,
    // so the test holds with several serial ports or with none. With none, the list is empty but
    // the field still suggests a usual device name.
    void serialDevicesComeFromTheSystem()
    {
        auto dialog = openDialog();
        click(*dialog, "addSerial");
        auto* device = part<QComboBox>(*dialog, "device");
        QStringList offered;
        for (int i = 0; i < device->count(); ++i)
            offered << device->itemText(i);
        QStringList present;
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
            present << port.systemLocation();
        QCOMPARE(offered, present);
        QCOMPARE(device->currentText(),
            present.isEmpty() ? QStringLiteral("/dev/ttyUSB0") : present.front());
    }

private:
    // Holds the folder with the settings and the passcode file; cleanupTestCase releases it once
    // all tests are done.
    std::unique_ptr<IsolatedHome> m_home;
};

QTEST_MAIN(FeedsDialogTest)
#include "FeedsDialogTest.moc"
