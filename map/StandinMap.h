#pragma once

#include "host/HostMap.h"
#include "map/MapDrawing.h"
#include "map/MapOptions.h"
#include "map/MapProjection.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace relaywatch {

class MapView;
class TileLoader;

// The stand-in host's map window: the map (MapView) with what the add-on drew, a File menu
// with Save Image, a toolbar, and a status bar whose right end shows the map point under the
// mouse. Drawing calls never raise a map event. When a zoom or pan by the user has settled
// MapHasChanged is raised, and MapRedrawn after the window was resized. With
// MapOptions::remember the window keeps its geometry and view in the program's settings across
// runs.
class StandinMap final : public QMainWindow, public HostMap {
    Q_OBJECT
public:
    // Quiet time before a view change or resize is reported, so a gesture reports once.
    static constexpr int kSettleMs = 200;
    // The settings the window keeps its geometry and view in.
    static constexpr const char* kSettingsOrganisation = "Relaywatch";
    static constexpr const char* kSettingsApplication = "rwatch";

    explicit StandinMap(const MapOptions& options = {}, QWidget* parent = nullptr);
    ~StandinMap() override;

    void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout) override;
    void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override;
    // Removes everything drawn, whatever layers says: the add-on's drawing is all there is.
    void ClearDrawing(std::int32_t layers) override;
    void connectEvents(HostMapEvents* sink) override;

    // Shows and raises the window (the first time beside the program's other window unless
    // a saved geometry says otherwise); once the drawing calls of the current handler are done
    // (next event-loop turn) the view is fitted to the drawing. Raises no map event.
    void showMap();
    // Shows the window beside the program's other one (unless a saved geometry says otherwise)
    // without raising it or moving the view: the host's window from the start.
    void showBeside();
    // Fits the view to the drawing again, as the Home key does; raises MapHasChanged after the
    // settle time, like any move of the view by the user.
    void fitDrawing();
    // Writes the view as a PNG to path; false with a reason in the status bar when it fails.
    bool saveImage(const QString& path);
    // Draws from the MBTiles file at path from now on, with the current tile server (if any)
    // behind it; false with the reason in the status bar (and the tiles as they were) when it
    // is no MBTiles file. File > Open Offline Map asks for one.
    bool openOfflineMap(const QString& path);

    // Everything drawn since the last ClearDrawing, in call order.
    const std::vector<MapItem>& drawing() const { return m_drawing; }
    const MapProjection& projection() const;
    MapView& view() const { return *m_view; }
    // The tile loader, or nullptr without tiles.
    TileLoader* tiles() const { return m_tiles.get(); }

    // Shows how the feeds are doing, a line each (and the capture's progress, the host's
    // notices) in a panel under the map, wrapped to the window's width so every word shows;
    // empty hides it. The status bar's temporary messages stay free for anyone.
    void showFeedStates(const QString& text);
    QString feedStates() const;
    // Puts widget at the status bar's right end, before the mouse position.
    void addStatusWidget(QWidget* widget);

    // Windows RGB (0x00BBGGRR) as a Qt colour.
    static QColor hostColour(HostColour colour);

    // Answers the Save Image dialog in tests: given the suggested name, returns the chosen
    // one (empty for Cancel). Unset, a file dialog asks.
    static std::function<QString(const QString&)> saveImageNameHook;
    // Answers the Open Offline Map dialog in tests the same way.
    static std::function<QString(const QString&)> offlineMapNameHook;

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitAfterDrawing();
    void placeBesideOtherWindow();
    void restoreSettings();
    void saveSettings() const;
    void askSaveImage();
    void askOfflineMap();
    // Makes the tile loader for options; false with the reason in problem.
    bool useTiles(const MapOptions& options, QString* problem);
    void showPointer(std::optional<MapPosition> at);
    void showTileProgress();

    std::vector<MapItem> m_drawing;
    MapView* m_view;
    std::unique_ptr<TileLoader> m_tiles;
    QLabel* m_feedStatus;
    QLabel* m_pointer;
    QLabel* m_tileState;
    HostMapEvents* m_sink = nullptr;
    QTimer m_viewChanged;
    QTimer m_resized;
    MapOptions m_options;
    const bool m_remember;
    bool m_fitPending = false;
    bool m_placed = false;
};

} // namespace relaywatch
