// The window's controls: places, texts, colours, focus order, menus and the docked status strip.
#include "tests/app/FormHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace relaywatch;

namespace {

// Expected place and caption of one control, looked up by object name. A null text means that the
// caption is not compared.
struct Placement {
    const char* name;
    QRect geometry; // in its container
    QString text;
};

// Shared by the layout test and the resize test. Positions are relative to the parent, so Home at
// 0,0 is the left end of Picture2, not of the window. Picture1's entry holds only for the initial
// client height: 485 - 17 = 468.
const std::vector<Placement>& placements()
{
    static const std::vector<Placement> table {
        { "List1", { 8, 8, 737, 381 }, {} },
        { "applicationDir", { 48, 320, 321, 17 }, {} },
        { "Label1", { 8, 392, 729, 17 },
            QStringLiteral("Identifies digis and IGates which have been used to transport data "
                           "across the APRS Network for specific stations.") },
        { "Picture2", { 8, 408, 737, 17 }, {} },
        { "Home", { 0, 0, 121, 17 }, QStringLiteral("Station") },
        { "digied", { 120, 0, 121, 17 }, QStringLiteral("Digied") },
        { "IGated", { 264, 0, 153, 17 }, QStringLiteral("IGated") },
        { "Command1", { 8, 432, 137, 25 }, QStringLiteral("Display On UI-View32") },
        { "Check1", { 168, 432, 129, 17 }, QStringLiteral("Log Packet Headers") },
        { "Command3", { 456, 432, 145, 25 }, QStringLiteral("Delete All") },
        { "Command2", { 608, 432, 137, 25 }, QStringLiteral("Delete") },
        { "Picture1", { 0, 468, 756, 17 }, {} },
        { "status", { 0, 0, 745, 17 }, QString() },
    };
    return table;
}

// Covers labels and anything derived from QAbstractButton, which takes in the check box as well as
// the push buttons. Other widgets give a null string.
QString textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    return {};
}

} // namespace

// Checks the window as a user first sees it, against a table of expected places and captions. Qt
// Test calls init() before each test and cleanup() after it, so each one gets a newly started,
// visible window with no list file, and may resize it or enable buttons without affecting the
// next.
class Form1WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_h = std::make_unique<FormHarness>();
        QVERIFY(m_h->start());
        m_h->form->show();
        // Waits until the window is on screen, because visibility, layout and focus are not
        // settled when show() returns.
        QVERIFY(QTest::qWaitForWindowExposed(m_h->form.get()));
    }
    void cleanup() { m_h.reset(); }

    void controlsSitWhereTheyBelong()
    {
        QCOMPARE(m_h->form->windowTitle(), QStringLiteral("Relaywatch?"));
        QCOMPARE(m_h->form->centralWidget()->size(), QSize(756, 485));
        for (const Placement& placement : placements()) {
            auto* widget = m_h->child<QWidget>(placement.name);
            QVERIFY2(widget, placement.name);
            QCOMPARE(widget->geometry(), placement.geometry);
            if (!placement.text.isNull())
                QCOMPARE(textOf(widget), placement.text);
        }
        // Geometry alone would not reveal a control placed in the wrong container, so the parents
        // are checked too.
        QCOMPARE(m_h->child<QWidget>("Home")->parentWidget(), m_h->child<QWidget>("Picture2"));
        QCOMPARE(m_h->child<QWidget>("status")->parentWidget(), m_h->child<QWidget>("Picture1"));
        QVERIFY(m_h->child<QLabel>("applicationDir")->isHidden());
        QVERIFY(!m_h->child<QCheckBox>("Check1")->isChecked());
        for (const char* name : { "Command1", "Command2", "Command3" })
            QVERIFY2(!m_h->child<QPushButton>(name)->isEnabled(), name);
        auto* timer = m_h->child<QTimer>("Timer1");
        // In milliseconds, so the timer fires once a minute.
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(timer->isActive());
    }

    void stripsAndLegendHaveTheirColoursAndFont()
    {
        for (const char* name : { "Picture1", "Picture2" }) {
            auto* frame = m_h->child<QFrame>(name);
            QCOMPARE(frame->frameShape(), QFrame::Panel);
            QCOMPARE(frame->frameShadow(), QFrame::Sunken);
        }
        auto* legend = m_h->child<QWidget>("Picture2");
        // Without this flag a child widget does not paint its palette's background, and the black
        // set below would not show.
        QVERIFY(legend->autoFillBackground());
        QCOMPARE(legend->palette().color(QPalette::Window), QColor(Qt::black));

        const std::pair<const char*, QColor> colours[] { { "Home", QColor(0, 192, 0) },
            { "digied", QColor(255, 0, 0) }, { "IGated", QColor(255, 255, 0) } };
        for (const auto& [name, colour] : colours) {
            auto* label = m_h->child<QLabel>(name);
            QCOMPARE(label->palette().color(QPalette::WindowText), colour);
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pointSizeF(), 8.25);
            QCOMPARE(label->font().families().value(0), QStringLiteral("MS Sans Serif"));
            // At least one fallback family must follow the first, for systems that lack that font.
            QVERIFY(label->font().families().size() > 1);
        }
        // The rest keeps the window's font.
        QVERIFY(!m_h->child<QLabel>("status")->font().bold());
    }

    // A QLabel guesses the format by default and would take the <b> tags as markup, dropping them
    // from view. Text built from received packets has to appear exactly as it came.
    void captionsAreNeverReadAsMarkup()
    {
        m_h->form->setStatus("Excluded <b>X</b>       X>APRS,TCPIP*");
        auto* status = m_h->child<QLabel>("status");
        QCOMPARE(status->textFormat(), Qt::PlainText);
        QCOMPARE(status->text(), QStringLiteral("Excluded <b>X</b>       X>APRS,TCPIP*"));
        for (const char* name : { "Home", "digied", "IGated" })
            QCOMPARE(m_h->child<QLabel>(name)->textFormat(), Qt::PlainText);
    }

    void onlyTheStatusStripFollowsAResize()
    {
        QWidget* client = m_h->form->centralWidget();
        // The height change carries over to the client area: 485 + 200 = 685, which puts the strip
        // at 685 - 17 = 668.
        m_h->form->resize(1000, m_h->form->height() + 200);
        // A resize may take effect only once events are processed, so the width is polled.
        QTRY_COMPARE(client->width(), 1000);
        QCOMPARE(m_h->child<QWidget>("Picture1")->geometry(),
            QRect(0, client->height() - 17, client->width(), 17));
        QCOMPARE(client->height(), 685);

        // 685 - 300 = 385, so the strip moves up to 385 - 17 = 368, above the row of buttons at
        // 432. It has to follow the edge even when the window is too small for the rest.
        m_h->form->resize(500, m_h->form->height() - 300);
        QTRY_COMPARE(client->width(), 500);
        QCOMPARE(m_h->child<QWidget>("Picture1")->geometry(), QRect(0, 368, 500, 17));

        // The status label is included: it keeps its width of 745 inside a strip now only 500
        // wide.
        for (const Placement& placement : placements()) {
            if (QLatin1String(placement.name) == QLatin1String("Picture1"))
                continue;
            QCOMPARE(m_h->child<QWidget>(placement.name)->geometry(), placement.geometry);
        }
    }

    void focusMovesFromTheListThroughTheButtonsToTheCheckBox()
    {
        // The list is empty, so the buttons start disabled, and the Tab key skips disabled
        // widgets.
        for (const char* name : { "Command1", "Command2", "Command3" })
            m_h->child<QPushButton>(name)->setEnabled(true);
        QStringList order;
        QWidget* widget = m_h->list();
        // The focus chain is a ring that also holds widgets Tab never stops at, so it is walked
        // once round from the list and filtered. Command2 comes before Command3 although it sits
        // to its right.
        do {
            if (widget->focusPolicy() & Qt::TabFocus && widget->isEnabled() && widget->isVisible())
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != m_h->list());
        QCOMPARE(order, (QStringList { "List1", "Command1", "Command2", "Command3", "Check1" }));

        m_h->list()->setFocus();
        QTRY_VERIFY(m_h->list()->hasFocus());
        // Confirms with a real key press that the first step of the chain works.
        QTest::keyClick(m_h->form.get(), Qt::Key_Tab);
        QTRY_VERIFY(m_h->child<QWidget>("Command1")->hasFocus());
    }

    void menusCarryTheirCaptions()
    {
        auto* file = m_h->child<QMenu>("menuFile");
        QCOMPARE(file->title(), QStringLiteral("&File"));
        // value() gives null when the entry is missing, so a short menu bar fails the comparison
        // instead of reading out of range.
        QCOMPARE(m_h->form->menuBar()->actions().value(0), file->menuAction());
        auto* exit = m_h->child<QAction>("menuFileExit");
        QCOMPARE(exit->text(), QStringLiteral("E&xit"));
        QCOMPARE(file->actions(), QList<QAction*> { exit });
        auto* about = m_h->child<QAction>("menuAbout");
        QCOMPARE(about->text(), QStringLiteral("&About"));
        // About sits directly on the menu bar and acts when clicked, with no menu of its own to
        // open.
        QVERIFY(!about->menu());
        QCOMPARE(m_h->form->menuBar()->actions().value(1), about);
    }

    void windowHasItsOwnIcon()
    {
        const QIcon icon = m_h->form->windowIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().value(0), QSize(32, 32));
        const QImage image = icon.pixmap(32, 32).toImage();
        // Two sample pixels tell this icon from a default one: a black corner, and a point in the
        // same green as the Station legend.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(image.pixelColor(9, 23), QColor(0, 192, 0));
    }

private:
    // Null between tests; init() fills it and cleanup() destroys the window with its host and
    // temporary folder.
    std::unique_ptr<FormHarness> m_h;
};

QTEST_MAIN(Form1WindowTest)
#include "Form1WindowTest.moc"
