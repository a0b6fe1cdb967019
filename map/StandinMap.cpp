/*
 * Runs the map window: drawing calls append to one list and ask for a repaint, and the view paints
 * that list over tiles from a loader that this window owns. User moves and resizes restart
 * single-shot timers, and the event sink hears of them only when a timer runs out. Changing the
 * tiles builds a new setup first, then detaches the view, and only then replaces the loader, so a
 * failed change leaves the old tiles in use. Geometry and view are read from the settings at
 * construction and written back on close, on hide and on destruction while visible.
 */
#include "map/StandinMap.h"

#include "map/MapGrid.h"
#include "map/MapView.h"
#include "map/MbTilesFile.h"
#include "map/TileLoader.h"
#include "map/TileSetup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#ifndef RELAYWATCH_VERSION
#error RELAYWATCH_VERSION must name the version the tile servers are told
#endif

namespace relaywatch {

// Shared by every window of the class and empty until set; an empty hook means the file dialog is
// shown.
std::function<QString(const QString&)> StandinMap::saveImageNameHook;
std::function<QString(const QString&)> StandinMap::offlineMapNameHook;

namespace {

constexpr double kZoomStep = 2; // one tile zoom level per toolbar click

// QSettings can be neither copied nor moved, so the object must be built directly in the return
// statement.
QSettings programSettings()
{
    return QSettings(QString::fromLatin1(StandinMap::kSettingsOrganisation),
        QString::fromLatin1(StandinMap::kSettingsApplication));
}

QString defaultCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("tiles"));
}

} // namespace

// m_drawing is declared before m_view, so the list already exists when the view is built on it.
// The settings are restored last, once the view, the timers and the tiles are set up.
StandinMap::StandinMap(const MapOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_view(new MapView(m_drawing, this))
    , m_feedStatus(new QLabel(this))
    , m_pointer(new QLabel(this))
    , m_tileState(new QLabel(this))
    , m_options(options)
    , m_remember(options.remember)
{
    setWindowTitle(QStringLiteral("Relaywatch map"));
    setObjectName(QStringLiteral("standinMap"));
    // The add-on's window decides when the program ends, not this one.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The map over the host's status panel.
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view, 1);
    column->addWidget(m_feedStatus);
    setCentralWidget(centre);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* save
        = file->addAction(QStringLiteral("&Save Image..."), this, &StandinMap::askSaveImage);
    save->setObjectName(QStringLiteral("saveImage"));
    save->setShortcut(QKeySequence::Save);
    QAction* offline
        = file->addAction(QStringLiteral("Open &Offline Map..."), this, &StandinMap::askOfflineMap);
    offline->setObjectName(QStringLiteral("openOfflineMap"));
    offline->setShortcut(QKeySequence::Open);
    offline->setToolTip(QStringLiteral("Draw the map from an MBTiles file on disk"));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* fit
        = viewMenu->addAction(QStringLiteral("&Fit Drawing"), this, &StandinMap::fitDrawing);
    fit->setObjectName(QStringLiteral("fitDrawing"));
    fit->setShortcut(Qt::Key_Home);
    fit->setToolTip(QStringLiteral("Show the whole drawing (Home)"));
    QAction* zoomIn = viewMenu->addAction(QStringLiteral("Zoom &In"), this, [this] {
        m_view->zoomBy(kZoomStep);
        m_viewChanged.start();
    });
    zoomIn->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus) });
    QAction* zoomOut = viewMenu->addAction(QStringLiteral("Zoom &Out"), this, [this] {
        m_view->zoomBy(1 / kZoomStep);
        m_viewChanged.start();
    });
    zoomOut->setShortcuts({ QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus) });

    QToolBar* tools = addToolBar(QStringLiteral("Map"));
    tools->setObjectName(QStringLiteral("mapToolBar"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(fit);
    tools->addAction(zoomIn);
    tools->addAction(zoomOut);

    m_pointer->setObjectName(QStringLiteral("pointerPosition"));
    // Room for the widest position text is reserved, so the status bar does not shift as the mouse
    // moves.
    m_pointer->setMinimumWidth(m_pointer->fontMetrics().horizontalAdvance(
        QStringLiteral("00\u00b000.00'N 000\u00b000.00'W")));
    m_feedStatus->setObjectName(QStringLiteral("feedStatus"));
    // Plain text keeps characters such as < in a feed's message from being read as markup.
    m_feedStatus->setTextFormat(Qt::PlainText);
    m_feedStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_feedStatus->setWordWrap(true);
    m_feedStatus->setContentsMargins(6, 3, 6, 3);
    // A long text wraps to the window's width rather than widening the window; its height
    // follows.
    QSizePolicy wrapped(QSizePolicy::Ignored, QSizePolicy::Minimum);
    wrapped.setHeightForWidth(true);
    m_feedStatus->setSizePolicy(wrapped);
    m_feedStatus->hide();
    m_tileState->setObjectName(QStringLiteral("tileState"));
    statusBar()->addPermanentWidget(m_tileState);
    statusBar()->addPermanentWidget(m_pointer);

    if (QString problem; !useTiles(options, &problem))
        statusBar()->showMessage(QStringLiteral("No tiles: %1").arg(problem));

    connect(m_view, &MapView::viewMoved, this, [this] { m_viewChanged.start(); });
    connect(m_view, &MapView::resized, this, [this] { m_resized.start(); });
    connect(m_view, &MapView::pointerMoved, this, &StandinMap::showPointer);

    // Each start() begins the wait again, so moves at 0, 150 and 300 ms give one MapHasChanged at
    // about 500 ms. The sink is looked up when the timer fires, not when it starts.
    m_viewChanged.setSingleShot(true);
    m_viewChanged.setInterval(kSettleMs);
    connect(&m_viewChanged, &QTimer::timeout, this, [this] {
        if (m_sink)
            m_sink->MapHasChanged();
    });
    m_resized.setSingleShot(true);
    m_resized.setInterval(kSettleMs);
    connect(&m_resized, &QTimer::timeout, this, [this] {
        if (m_sink)
            m_sink->MapRedrawn();
    });
    if (m_remember)
        restoreSettings();
}

StandinMap::~StandinMap()
{
    // A window hidden earlier has already saved in hideEvent. A visible one must save here,
    // because this class's hideEvent no longer runs once the base class destructor takes over.
    if (isVisible() && m_remember)
        saveSettings();
    // The view paints from the loader; it goes first.
    m_view->setTiles(nullptr);
}

void StandinMap::DrawText(const std::string& text, float x, float y, HostColour colour,
    const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
    bool strikeout)
{
    m_drawing.emplace_back(
        MapText { text, x, y, colour, fontName, fontSize, bold, italic, underline, strikeout });
    // update() only schedules a repaint and merges repeated requests, so a burst of drawing calls
    // does not paint once per call.
    m_view->update();
}

void StandinMap::DrawLine(
    float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style)
{
    m_drawing.emplace_back(MapLine { x1, y1, x2, y2, colour, style });
    m_view->update();
}

void StandinMap::ClearDrawing(std::int32_t)
{
    m_drawing.clear();
    m_view->update();
}

// The sink is not owned and must stay alive until it is replaced or disconnected with nullptr.
// Disconnecting also stops both timers, so a move made before it is not reported to a sink
// connected later.
void StandinMap::connectEvents(HostMapEvents* sink)
{
    m_sink = sink;
    if (!sink) {
        m_viewChanged.stop();
        m_resized.stop();
    }
}

const MapProjection& StandinMap::projection() const
{
    return m_view->projection();
}

QColor StandinMap::hostColour(HostColour colour)
{
    return MapView::hostColour(colour);
}

void StandinMap::showMap()
{
    if (!m_placed) {
        // Set before the attempt, so placing is tried once only, even when no other window or no
        // room is found; later calls leave the window where the user put it.
        m_placed = true;
        placeBesideOtherWindow();
    }
    show();
    raise();
    activateWindow();
    // Several calls within one event-loop turn share a single fit. The timer has this window as
    // its context, so a fit still pending when the window is destroyed is dropped.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, &StandinMap::fitAfterDrawing);
}

void StandinMap::showBeside()
{
    if (!m_placed) {
        m_placed = true;
        placeBesideOtherWindow();
    }
    show();
}

void StandinMap::fitAfterDrawing()
{
    m_fitPending = false;
    // Unlike fitDrawing, this does not start m_viewChanged, since the fit follows the add-on's own
    // drawing and not a move by the user.
    m_view->fitToDrawing();
}

void StandinMap::fitDrawing()
{
    // With nothing drawn the view stays where it is and no event follows.
    if (m_drawing.empty())
        return;
    m_view->fitToDrawing();
    m_viewChanged.start();
}

void StandinMap::showFeedStates(const QString& text)
{
    m_feedStatus->setText(text);
    m_feedStatus->setToolTip(text);
    m_feedStatus->setVisible(!text.isEmpty());
}

QString StandinMap::feedStates() const
{
    return m_feedStatus->text();
}

void StandinMap::addStatusWidget(QWidget* widget)
{
    // Before the tiles' state and the mouse position.
    statusBar()->insertPermanentWidget(0, widget);
}

// Puts the window to the right of the first other visible top-level window, or to its left when
// there is more room there or the right is too narrow. It shrinks the window to fit if needed, and
// leaves the position alone when neither side can take the least width.
void StandinMap::placeBesideOtherWindow()
{
    QWidget* other = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Dialogs, popups and tool windows have other window types and are passed over.
        if (window != this && window->isVisible() && window->windowType() == Qt::Window) {
            other = window;
            break;
        }
    }
    if (!other)
        return;
    const QScreen* screen = other->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect beside = other->frameGeometry();
    // This window's frame is not known before it is shown; take it to match the other's.
    const QSize frame = beside.size() - other->geometry().size();
    const QPoint offset = other->geometry().topLeft() - beside.topLeft();
    const QSize wanted = size().expandedTo(sizeHint());
    const int least = std::min(wanted.width(), minimumSizeHint().width());
    // On a screen spanning 0 to 1919, with the other frame spanning 100 to 899 and 16 pixels of
    // frame width, this gives 1919 - 899 - 16 = 1004 on the right and 100 - 0 - 16 = 84 on the
    // left. A wanted width of 900 then fits on the right, with the frame starting at 900.
    const int rightRoom = room.right() - beside.right() - frame.width();
    const int leftRoom = beside.left() - room.left() - frame.width();
    int frameLeft;
    int width;
    if (rightRoom >= least && rightRoom >= leftRoom) {
        width = std::min(wanted.width(), rightRoom);
        frameLeft = beside.right() + 1;
    } else if (leftRoom >= least) {
        width = std::min(wanted.width(), leftRoom);
        frameLeft = beside.left() - width - frame.width();
    } else {
        return; // no room beside it: the window manager knows best
    }
    const int height = std::min(wanted.height(), room.height() - frame.height());
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. In a room 1040 high from 0, with 39 of frame and a height of 1001, the upper
    // limit would be 1039 - 1001 - 39 = -1, so 0 is used.
    const int frameTop = std::clamp(
        beside.top(), room.top(), std::max(room.top(), room.bottom() - height - frame.height()));
    // setGeometry takes the area inside the frame, so the frame's offset is added to the frame
    // position worked out above.
    setGeometry(frameLeft + offset.x(), frameTop + offset.y(), width, height);
}

void StandinMap::restoreSettings()
{
    QSettings settings = programSettings();
    settings.beginGroup(QStringLiteral("map"));
    const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    // A restored geometry counts as placed, so showMap and showBeside will not move the window
    // beside the other one.
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        m_placed = true;
    bool hasX = false;
    bool hasY = false;
    bool hasZoom = false;
    const double x = settings.value(QStringLiteral("centreLongitude")).toDouble(&hasX);
    const double y = settings.value(QStringLiteral("centreLatitude")).toDouble(&hasY);
    const double zoom = settings.value(QStringLiteral("zoom")).toDouble(&hasZoom);
    // The view is set only when all three values are present and numeric, never from a part of
    // them. Settings hold the centre divided by 60, as saveSettings writes it, so a stored 8.5
    // becomes 510.
    if (hasX && hasY && hasZoom)
        m_view->setView({ x * 60, y * 60 }, zoom);
}

void StandinMap::saveSettings() const
{
    QSettings settings = programSettings();
    settings.beginGroup(QStringLiteral("map"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    const MapPosition centre = projection().centre();
    settings.setValue(QStringLiteral("centreLongitude"), centre.x / 60);
    settings.setValue(QStringLiteral("centreLatitude"), centre.y / 60);
    settings.setValue(QStringLiteral("zoom"), projection().zoom());
}

void StandinMap::closeEvent(QCloseEvent* event)
{
    // Accepting the event hides the window, which saves once more through hideEvent; writing the
    // same values twice does no harm.
    if (m_remember)
        saveSettings();
    event->accept();
}

void StandinMap::hideEvent(QHideEvent* event)
{
    if (m_remember)
        saveSettings();
    // A closed map wants no tiles; the next paint asks again.
    if (m_tiles)
        m_tiles->setWanted({});
    QMainWindow::hideEvent(event);
}

void StandinMap::askSaveImage()
{
    const QString suggested
        = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
              .filePath(QStringLiteral("relaywatch-map.png"));
    const QString path = saveImageNameHook
        ? saveImageNameHook(suggested)
        : QFileDialog::getSaveFileName(this, QStringLiteral("Save Map Image"), suggested,
            QStringLiteral("PNG images (*.png)"));
    if (!path.isEmpty())
        saveImage(path);
}

bool StandinMap::saveImage(const QString& path)
{
    const QImage image = m_view->grab().toImage();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing image at path as it was.
    QSaveFile file(path);
    QString problem;
    if (!file.open(QIODevice::WriteOnly))
        problem = file.errorString();
    else if (!image.save(&file, "PNG"))
        problem = QStringLiteral("the image could not be written");
    else if (!file.commit())
        problem = file.errorString();
    if (!problem.isEmpty()) {
        file.cancelWriting();
        // Both texts go in with one arg call, so a percent sign and digit in the path are not
        // taken for a place marker.
        statusBar()->showMessage(QStringLiteral("Could not save %1: %2").arg(path, problem));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Saved %1").arg(path), 10000);
    return true;
}

bool StandinMap::useTiles(const MapOptions& options, QString* problem)
{
    // Checked before anything is changed: on failure the view, the loader and m_options all stay
    // as they were.
    const auto setup = TileSetup::make(options, problem);
    if (!setup)
        return false;
    // The view must let go of the old loader before it is destroyed, or it would be left with a
    // dangling pointer.
    m_view->setTiles(nullptr);
    m_tiles.reset();
    m_tileState->clear();
    m_options = options;
    // A setup without tiles is a success too: the window then runs with no loader, so m_tiles must
    // be checked for null elsewhere.
    if (setup->empty())
        return true;
    TileLoaderOptions loader;
    loader.cacheFolder = options.cacheFolder.isEmpty() ? defaultCacheFolder() : options.cacheFolder;
    // The pieces are joined at compile time, so RELAYWATCH_VERSION must be a string literal.
    loader.userAgent = QByteArrayLiteral(
        "Relaywatch/" RELAYWATCH_VERSION " (APRS station and relay map; Qt " QT_VERSION_STR ")");
    loader.retryMs = std::max(1, options.retryMs);
    // Raises the upper limit when options ask for a longer retryMs, so it never falls below
    // retryMs.
    loader.retryMaxMs = std::max(loader.retryMs, loader.retryMaxMs);
    loader.serverAttribution = setup->serverAttribution;
    m_tiles = std::make_unique<TileLoader>(setup->file, setup->server, loader);
    // Connected before the view gets the loader, so progress set off by its first requests reaches
    // the status bar.
    connect(m_tiles.get(), &TileLoader::progress, this, &StandinMap::showTileProgress);
    m_view->setTiles(m_tiles.get());
    return true;
}

bool StandinMap::openOfflineMap(const QString& path)
{
    MapOptions options = m_options;
    // The server drawn so far stays behind the file, for the tiles it lacks.
    options.fallback = TileSetup::isServer(m_options.tiles) ? m_options.tiles : m_options.fallback;
    options.tiles = path;
    QString problem;
    if (!useTiles(options, &problem)) {
        statusBar()->showMessage(QStringLiteral("Could not open the offline map: %1").arg(problem));
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Offline map %1").arg(m_tiles->file()->name()), 10000);
    return true;
}

void StandinMap::askOfflineMap()
{
    // The dialog starts in the folder of the file now drawn, or in the home folder when there is
    // none.
    const QString folder = m_tiles && m_tiles->file()
        ? QFileInfo(m_tiles->file()->path()).absolutePath()
        : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString path = offlineMapNameHook
        ? offlineMapNameHook(folder)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Open Offline Map"), folder,
            QStringLiteral("MBTiles files (*.mbtiles);;All files (*)"));
    if (!path.isEmpty())
        openOfflineMap(path);
}

void StandinMap::showPointer(std::optional<MapPosition> at)
{
    m_pointer->setText(at ? QString::fromUtf8(positionText(at->x, at->y)) : QString());
}

// Runs on the loader's progress signal, which is why m_tiles is used unchecked. Parts with a zero
// count are left out and the rest joined with commas: two tiles in flight, one waiting and one
// failing read "Loading tiles: 3, 1 tile(s) failed, retrying". When every count is zero the text
// is cleared.
void StandinMap::showTileProgress()
{
    QString text;
    if (m_tiles->inFlight() + m_tiles->waiting() > 0)
        text = QStringLiteral("Loading tiles: %1").arg(m_tiles->inFlight() + m_tiles->waiting());
    if (m_tiles->failing() > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QStringLiteral("%1 tile(s) failed, retrying").arg(m_tiles->failing());
    }
    if (m_tiles->unreadable() > 0) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        // File name and reason are filled in together, so a marker such as %3 inside the file name
        // is not replaced by the reason.
        text
            += QStringLiteral("%1 tile(s) unreadable in %2 (%3)")
                   .arg(m_tiles->unreadable())
                   .arg(QFileInfo(m_tiles->file()->path()).fileName(), m_tiles->unreadableReason());
    }
    m_tileState->setText(text);
}

} // namespace relaywatch
