/*
 * Builds the main window's controls, menus and timer and places the controls by pixel coordinates.
 * setupUi creates everything and fills the struct's pointers, while the helpers before it hold the
 * settings that controls of one kind share. Qt parents delete the objects, so the pointers own
 * nothing. dockStatusStrip needs those pointers and must come after setupUi; Form1 calls it when
 * client is resized.
 */
#include "app/Form1Ui.h"

#include "addon/AddonCore.h"

#include "app/StationListView.h"
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace relaywatch {

namespace {

// The window's font: 8.25 pt like the classic "MS Sans Serif", which is rarely found outside
// Windows, so near relatives of its metrics follow. The fixed control sizes assume its widths.
QFont windowFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
        QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans") });
    font.setStyleHint(QFont::SansSerif);
    // The floating-point setter is needed because the integer one cannot hold 8.25.
    font.setPointSizeF(8.25);
    return font;
}

QFont legendFont()
{
    QFont font = windowFont();
    font.setBold(true);
    return font;
}

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Captions carry station data: never read them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QLabel* legendLabel(
    QWidget* strip, const char* name, const QString& text, QRect geometry, QColor colour)
{
    QLabel* label = plainLabel(strip, name, text, geometry);
    label->setFont(legendFont());
    // The caption colour goes in as WindowText, the role a QLabel draws its text with. The label
    // does not fill its own background, so the black behind it comes from the strip.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    return label;
}

QFrame* strip(QWidget* parent, const char* name, QRect geometry)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setGeometry(geometry);
    return frame;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* push = new QPushButton(text, parent);
    push->setObjectName(QLatin1String(name));
    push->setGeometry(geometry);
    // Disabled until Form1::setButtonsEnabled turns the buttons on, so no click reaches the core
    // before then.
    push->setEnabled(false);
    push->setAutoDefault(false);
    return push;
}

} // namespace

void Form1Ui::setupUi(QMainWindow* window)
{
    window->setFont(windowFont());
    client = new QWidget(window);
    client->setObjectName(QStringLiteral("client"));
    window->setCentralWidget(client);

    List1 = new StationListView(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 8, 737, 381);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and reuse the size, which holds only while all rows are
    // equally high.
    List1->setUniformItemSizes(true);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    applicationDir = plainLabel(
        client, "applicationDir", QStringLiteral("applicationDir"), { 48, 320, 321, 17 });
    // It lies inside List1's rectangle (y 320 to 337, the list reaching down to 389) and was
    // created later, so it would cover rows if shown.
    applicationDir->hide();

    Label1 = plainLabel(client, "Label1",
        QStringLiteral("Identifies digis and IGates which have been used to "
                       "transport data across the APRS Network for specific "
                       "stations."),
        { 8, 392, 729, 17 });

    Picture2 = strip(client, "Picture2", { 8, 408, 737, 17 });
    // A QFrame does not fill its background by itself; without this the black palette set below
    // would not show.
    Picture2->setAutoFillBackground(true);
    QPalette black = Picture2->palette();
    black.setColor(QPalette::Window, Qt::black);
    Picture2->setPalette(black);
    Home = legendLabel(
        Picture2, "Home", QStringLiteral("Station"), { 0, 0, 121, 17 }, QColor(0, 192, 0));
    digied = legendLabel(
        Picture2, "digied", QStringLiteral("Digied"), { 120, 0, 121, 17 }, QColor(255, 0, 0));
    IGated = legendLabel(
        Picture2, "IGated", QStringLiteral("IGated"), { 264, 0, 153, 17 }, QColor(255, 255, 0));

    Command1
        = button(client, "Command1", QStringLiteral("Display On UI-View32"), { 8, 432, 137, 25 });
    Check1 = new QCheckBox(QStringLiteral("Log Packet Headers"), client);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(168, 432, 129, 17);
    Command3 = button(client, "Command3", QStringLiteral("Delete All"), { 456, 432, 145, 25 });
    Command2 = button(client, "Command2", QStringLiteral("Delete"), { 608, 432, 137, 25 });

    // 468 + 17 = 485, the client height, so the strip starts flush with the bottom edge.
    Picture1 = strip(client, "Picture1", { 0, 468, kClientWidth, kStatusStripHeight });
    status = plainLabel(Picture1, "status", QString(), { 0, 0, 745, 17 });
    // Its size never follows the text: a new caption then asks no layout pass of the strip,
    // which a busy feed would otherwise ask for with every beacon.
    status->setFixedSize(status->size());

    // Each call puts its second widget right after its first, so the calls have to run in chain
    // order. Creation order would visit Check1 and Command3 before Command2.
    QWidget::setTabOrder(List1, Command1);
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);
    QWidget::setTabOrder(Command3, Check1);

    Timer1 = new QTimer(window);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(AddonCore::kTimerInterval);

    QMenuBar* bar = window->menuBar();
    menuFile = bar->addMenu(QStringLiteral("&File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuFileExit = menuFile->addAction(QStringLiteral("E&xit"));
    menuFileExit->setObjectName(QStringLiteral("menuFileExit"));
    menuAbout = bar->addAction(QStringLiteral("&About"));
    menuAbout->setObjectName(QStringLiteral("menuAbout"));

    // Comes after the bar is filled, since its height hint depends on its entries. The hint is
    // added because the client area lies below the bar and is itself meant to measure 756 by 485.
    window->resize(kClientWidth, kClientHeight + bar->sizeHint().height());
}

// The strip's top is the client height less 17, so a client 600 high puts it at y 583. Only the
// frame stretches; the status label inside keeps its fixed size.
void Form1Ui::dockStatusStrip()
{
    Picture1->setGeometry(
        0, client->height() - kStatusStripHeight, client->width(), kStatusStripHeight);
}

} // namespace relaywatch
