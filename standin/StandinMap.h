#pragma once

#include "HostMap.h"
#include "MapDrawing.h"
#include "MapProjection.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;

namespace relaywatch {

// The stand-in host's map window: a latitude/longitude grid on a dark background with what
// the add-on drew on top, labels in their colours and fonts with a dark halo. Drawing calls
// never raise a map event. The user zooms with the wheel and pans by dragging; when a change
// has settled MapHasChanged is raised, and MapRedrawn after the window was resized.
class StandinMap final : public QWidget, public HostMap {
    Q_OBJECT
public:
    // Quiet time before a view change or resize is reported, so a gesture reports once.
    static constexpr int kSettleMs = 200;

    explicit StandinMap(QWidget* parent = nullptr);

    void DrawText(const std::string& text, float x, float y, HostColour colour,
        const std::string& fontName, std::int16_t fontSize, bool bold, bool italic, bool underline,
        bool strikeout) override;
    void DrawLine(
        float x1, float y1, float x2, float y2, HostColour colour, std::int32_t style) override;
    // Removes everything drawn, whatever layers says: the add-on's drawing is all there is.
    void ClearDrawing(std::int32_t layers) override;
    void connectEvents(HostMapEvents* sink) override;

    // Shows and raises the window; once the drawing calls of the current handler are done
    // (next event-loop turn) the view is fitted to the drawing. Raises no map event.
    void showMap();

    // Shows text in the status bar along the window's foot; empty hides the bar.
    void showFeedStates(const QString& text);
    QString feedStates() const;

    // Everything drawn since the last ClearDrawing, in call order.
    const std::vector<MapItem>& drawing() const { return m_drawing; }
    const MapProjection& projection() const { return m_projection; }

    // Windows RGB (0x00BBGGRR) as a Qt colour.
    static QColor hostColour(HostColour colour);

    QSize sizeHint() const override { return { 640, 480 }; }
    QSize minimumSizeHint() const override { return { 240, 180 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitToDrawing();
    void placeFeedStatus();
    QFont labelFont(const MapText& label) const;
    QFont gridFont() const;
    void paintGrid(QPainter& painter) const;
    void paintLine(QPainter& painter, const MapLine& line) const;
    void paintLabel(QPainter& painter, const MapText& label) const;

    std::vector<MapItem> m_drawing;
    MapProjection m_projection;
    HostMapEvents* m_sink = nullptr;
    QLabel* m_feedStatus = nullptr;
    QTimer m_viewChanged;
    QTimer m_resized;
    bool m_fitPending = false;
    bool m_dragging = false;
    bool m_dragMoved = false;
    MapPosition m_dragAnchor;
};

} // namespace relaywatch
